'use strict';
// getMacUUID on machines whose system UUID the test chose (a mount namespace
// in which the test's own file stands at /etc/machine-id and any firmware
// product UUID is hidden), and in a host that has run out of descriptors.
const assert = require('node:assert');
const fs = require('node:fs');
const { test } = require('node:test');
const { md5, needsRoot, callInHost, runChildHost, modulePath, tempFile } = require('./lib/harness');

const MACHINE_ID = '0123456789abcdef0123456789abcdef\n';
const UUID = '01234567-89AB-CDEF-0123-456789ABCDEF';

// The command prefix that runs a host with `machineId` as the machine id (in
// both places a system keeps it) and no firmware UUID.
function withMachineId(machineId) {
  const idFile = tempFile(machineId);
  const mounts = ['mount --make-rprivate /', `mount --bind ${idFile} /etc/machine-id`];
  if (fs.existsSync('/var/lib/dbus/machine-id')) {
    mounts.push(`mount --bind ${idFile} /var/lib/dbus/machine-id`);
  }
  if (fs.existsSync('/sys/class/dmi/id/product_uuid')) {
    mounts.push('mount --bind /dev/null /sys/class/dmi/id/product_uuid');
  }
  const setup = mounts.join(' && ');
  return ['unshare', '-m', 'sh', '-c', `${setup} && exec "$@"`, 'sh'];
}

const call = (args, wrap) => callInHost([['getMacUUID', args]], { wrap });

test('a chosen machine id gives exactly its identifier and lines', (t) => {
  if (!needsRoot(t)) return;
  const wrap = withMachineId(MACHINE_ID);
  const withSuffix = call('"abc"', wrap);
  assert.deepStrictEqual(withSuffix.results, [{ value: md5(`${UUID}abc`) }]);
  assert.strictEqual(withSuffix.stdout, `abc\ns6\n1\n${UUID}\n`);
  const bare = call('', wrap);
  assert.deepStrictEqual(bare.results, [{ value: md5(UUID) }]);
  assert.strictEqual(bare.stdout, `s6\n1\n${UUID}\n`);
});

test('no UUID source at all: an empty UUID line and the empty string', (t) => {
  if (!needsRoot(t)) return;
  const wrap = withMachineId('');
  for (const [args, echo] of [['', ''], ['"abc"', 'abc\n']]) {
    const { stdout, results } = call(args, wrap);
    assert.deepStrictEqual(results, [{ value: '' }], args);
    assert.strictEqual(stdout, `${echo}s6\n0\n\n`, args);
  }
});

test('the suffix rule holds unchanged', (t) => {
  if (!needsRoot(t)) return;
  const wrap = withMachineId(MACHINE_ID);
  const cases = [
    ['', null], ['"a", "b"', null], ['""', ''], ['7', '7'], ['"7"', '7'],
    ['undefined', 'undefined'], ['"a\\u0000b"', 'a'], ['"\\u00e9"', '\u00e9'],
  ];
  for (const [args, suffix] of cases) {
    const { stdout, results } = call(args, wrap);
    assert.deepStrictEqual(results, [{ value: md5(UUID + (suffix === null ? '' : suffix)) }], args);
    assert.strictEqual(stdout, `${suffix === null ? '' : `${suffix}\n`}s6\n1\n${UUID}\n`, args);
  }
  const { stdout, results } = callInHost([['getMacUUID', 'Symbol()']], { wrap });
  assert.strictEqual(results[0].error.name, 'TypeError');
  assert.strictEqual(stdout, '');
});

test('every answer is 32 lower-case hexadecimal digits or empty, and stable', () => {
  const { results } = callInHost([['getMacUUID', ''], ['getMacUUID', ''], ['getMacUUID', '"x"']]);
  for (const r of results) assert.match(r.value, /^([0-9a-f]{32})?$/);
  assert.strictEqual(results[0].value, results[1].value);
});

test('out of descriptors the query fails and hashes 11111; with some free again the identifier returns', () => {
  // A low limit, so that the host reaches it after a few opens.
  const wrap = ['sh', '-c', 'ulimit -n 128 && exec "$@"', 'sh'];
  const { stdout, report } = runChildHost('descriptor-limit.js',
    { modulePath, method: 'getMacUUID', args: ['abc'], release: 16 }, { wrap });
  assert.strictEqual(report.refusal, 'EMFILE');
  const [before, atLimit, after] = report.results;
  assert.match(before, /^[0-9a-f]{32}$/, 'this machine names a UUID');
  assert.strictEqual(atLimit, md5('11111abc'));
  assert.strictEqual(after, before);
  const first = /^abc\ns6\n1\n[^\n]+\n/.exec(stdout);
  assert.ok(first, stdout);
  assert.strictEqual(stdout, `${first[0]}abc\n-3\n11111\n${first[0]}`);
});

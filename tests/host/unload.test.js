'use strict';
// A host that loads the module in workers. The module registers only when
// the library is first loaded, so one context holds it at a time: each
// worker's end unloads it, each load takes nothing that outlives it, and a
// second context meanwhile gets the host's own error.
const assert = require('node:assert');
const { test } = require('node:test');
const { callInHost, callInWorkers } = require('./lib/harness');

const calls = [
  ['getMacDeviceIdentify', '"abc"'], ['getMacDeviceIdentify', ''],
  ['getMacUUID', '"abc"'], ['getMacUUID', ''],
];

// The host's answer to a load of the library while it is mapped already.
function assertNotRegistered(load, what) {
  assert.strictEqual(load.results, undefined, `${what}: it loaded`);
  assert.strictEqual(load.error.code, 'ERR_DLOPEN_FAILED', what);
  assert.match(load.error.message, /^Module did not self-register: '.*nuxo_drive_extension\.node'\.$/, what);
}

test('forty workers in turn load the module afresh, answer as a direct load, and leave no descriptor open', () => {
  const direct = callInHost(calls);
  const count = 40;
  const { stdout, report } = callInWorkers(calls, { count });

  assert.strictEqual(report.loads.length, count);
  report.loads.forEach((load, i) => {
    assert.deepStrictEqual([load.mappedBefore, load.mappedInside], [false, true],
      `worker ${i}: the module must be unloaded before it and loaded in it`);
    assert.deepStrictEqual(load.results, direct.results, `worker ${i}`);
  });
  assert.strictEqual(report.mappedAfter, false);
  assert.strictEqual(report.fdsAfter, report.fdsBefore,
    `descriptors: ${report.fdsBefore} before the first worker, ${report.fdsAfter} after the last`);
  assert.strictEqual(stdout, direct.stdout.repeat(count));
});

test('a worker that loads the module while the main thread holds it gets the host\'s error; the main thread answers on', () => {
  const direct = callInHost(calls);
  const { stdout, report } = callInWorkers(calls, { scenario: 'main-holds' });
  assert.strictEqual(report.loads.length, 1);
  assertNotRegistered(report.loads[0], 'the worker');
  assert.deepStrictEqual(report.main, { before: direct.results, after: direct.results });
  assert.strictEqual(stdout, direct.stdout.repeat(2));
});

test('two workers at once: one loads it, the other gets the host\'s error, and a later worker loads it afresh', () => {
  const direct = callInHost(calls);
  const { stdout, report } = callInWorkers(calls, { scenario: 'two-at-once' });
  const [first, second, later] = report.loads;
  assert.ok(!first.error !== !second.error, `exactly one must fail: ${JSON.stringify([first, second])}`);
  const [loaded, refused] = first.error ? [second, first] : [first, second];
  assert.deepStrictEqual(loaded.results, direct.results);
  assertNotRegistered(refused, 'the second worker');
  // The refused load left nothing behind: the library is unmapped once the
  // one that holds it ends, and its next load registers it again.
  assert.deepStrictEqual([later.mappedBefore, later.mappedInside], [false, true]);
  assert.deepStrictEqual(later.results, direct.results);
  assert.strictEqual(report.mappedAfter, false);
  assert.strictEqual(report.fdsAfter, report.fdsBefore);
  assert.strictEqual(stdout, direct.stdout.repeat(2));
});

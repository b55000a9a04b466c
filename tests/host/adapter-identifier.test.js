'use strict';
// getMacDeviceIdentify on machines whose adapters the test chose: network
// namespaces holding tap links with chosen addresses.
const assert = require('node:assert');
const { test } = require('node:test');
const { md5, needsRoot, callInHost, withNetns } = require('./lib/harness');

const MAC = '00-1A-2B-3C-4D-5E';
const oneTap = [{ name: 'tapa', mac: '00:1a:2b:3c:4d:5e' }];

const call = (args, wrap) => callInHost([['getMacDeviceIdentify', args]], { wrap });

test('only loopback: the empty string, the suffix line still written', (t) => {
  if (!needsRoot(t)) return;
  withNetns([], (wrap) => {
    const withSuffix = call('"abc"', wrap);
    assert.deepStrictEqual(withSuffix.results, [{ value: '' }]);
    assert.strictEqual(withSuffix.stdout, 'abc\n');
    const bare = call('', wrap);
    assert.deepStrictEqual(bare.results, [{ value: '' }]);
    assert.strictEqual(bare.stdout, '');
  });
});

test('a chosen adapter address gives exactly its identifier and lines', (t) => {
  if (!needsRoot(t)) return;
  withNetns(oneTap, (wrap) => {
    const { stdout, results } = call('"abc"', wrap);
    assert.deepStrictEqual(results, [{ value: md5(`${MAC}abc`) }]);
    assert.strictEqual(results[0].value, md5('00-1A-2B-3C-4D-5Eabc'));
    assert.strictEqual(stdout, `abc\n${MAC}\n`);
  });
});

test('two adapters: the first by interface index, not by name', (t) => {
  if (!needsRoot(t)) return;
  withNetns([{ name: 'zz0', mac: '02:00:00:00:00:02' }, { name: 'aa0', mac: '02:00:00:00:00:01' }],
    (wrap) => {
      const { stdout, results } = call('', wrap);
      assert.deepStrictEqual(results, [{ value: md5('02-00-00-00-00-02') }]);
      assert.strictEqual(stdout, '02-00-00-00-00-02\n');
    });
});

test('a first adapter with 400 alternative names: its identifier', (t) => {
  if (!needsRoot(t)) return;
  const links = [{ name: 'tapa', mac: '02:00:00:00:00:0a', altnames: 400 }, { name: 'tapb', mac: '02:00:00:00:00:0b' }];
  withNetns(links, (wrap) => {
    const { stdout, results } = call('"abc"', wrap);
    assert.deepStrictEqual(results, [{ value: md5('02-00-00-00-00-0Aabc') }]);
    assert.strictEqual(stdout, 'abc\n02-00-00-00-00-0A\n');
  });
});

test('the suffix rule', (t) => {
  if (!needsRoot(t)) return;
  // [arguments as JavaScript, expected suffix or null for none]
  const cases = [
    ['', null],
    ['"a", "b"', null],
    ['"a", "b", "c"', null],
    ['""', ''],
    ['7', '7'],
    ['"7"', '7'],
    ['undefined', 'undefined'],
    ['null', 'null'],
    ['true', 'true'],
    ['1.5e300', '1.5e+300'],
    ['-0', '0'],
    ['10n', '10'],
    ['[1, [2, 3]]', '1,2,3'],
    ['{}', '[object Object]'],
    ['{ toString() { return "own" } }', 'own'],
    ['"a\\u0000b"', 'a'],
    ['"\\u00e9"', '\u00e9'],
    ['"\\ud83d\\ude00"', '\u{1F600}'],
  ];
  withNetns(oneTap, (wrap) => {
    for (const [args, suffix] of cases) {
      const { stdout, results } = call(args, wrap);
      const expected = md5(MAC + (suffix === null ? '' : suffix));
      assert.deepStrictEqual(results, [{ value: expected }], `arguments ${args}`);
      assert.strictEqual(stdout, suffix === null ? `${MAC}\n` : `${suffix}\n${MAC}\n`, `arguments ${args}`);
    }
    // é goes in as its two UTF-8 bytes.
    assert.strictEqual(call('"\\u00e9"', wrap).results[0].value,
      md5(Buffer.concat([Buffer.from(MAC), Buffer.from([0xc3, 0xa9])])));
  });
});

test('arguments without a string form throw their own error, write nothing, read nothing', (t) => {
  if (!needsRoot(t)) return;
  withNetns(oneTap, (wrap) => {
    const { stdout, results } = callInHost([
      ['getMacDeviceIdentify', 'Symbol("s")'],
      ['getMacDeviceIdentify', '{ toString() { throw new RangeError("no text") } }'],
      ['getMacDeviceIdentify', 'Object.create(null)'],
    ], { wrap });
    assert.strictEqual(stdout, '');
    assert.strictEqual(results[0].error.name, 'TypeError');
    assert.deepStrictEqual(results[1].error, { name: 'RangeError', message: 'no text' });
    assert.strictEqual(results[2].error.name, 'TypeError');
  });
});

// The engine's UTF-8 of text with lone surrogates: each lone surrogate is
// written as its own three-byte sequence, a pair as one four-byte sequence.
function engineUtf8(text) {
  const bytes = [];
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    const next = text.charCodeAt(i + 1);
    if (unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
      bytes.push(...Buffer.from(text.slice(i, i + 2)));
      i++;
    } else if (unit >= 0xd800 && unit <= 0xdfff) {
      bytes.push(0xe0 | (unit >> 12), 0x80 | ((unit >> 6) & 0x3f), 0x80 | (unit & 0x3f));
    } else {
      bytes.push(...Buffer.from(text[i]));
    }
  }
  return Buffer.from(bytes);
}

test('lone surrogates and a 64 MiB suffix', (t) => {
  if (!needsRoot(t)) return;
  withNetns(oneTap, (wrap) => {
    for (const args of ['"\\ud800"', '"x\\udc00y"', '"\\ude00\\ud83d"', '"\\ud83d\\ude00\\ud800"']) {
      const bytes = engineUtf8(new Function(`return ${args}`)());
      const { stdout, results } = callInHost([['getMacDeviceIdentify', args]], { wrap, binary: true });
      assert.strictEqual(results[0].value, md5(Buffer.from(MAC), bytes), args);
      assert.deepStrictEqual(stdout, Buffer.concat([bytes, Buffer.from(`\n${MAC}\n`)]), args);
    }
    const big = call('"x".repeat(64 * 1024 * 1024)', wrap);
    assert.strictEqual(big.results[0].value, md5(MAC + 'x'.repeat(64 * 1024 * 1024)));
    assert.strictEqual(big.stdout.length, 64 * 1024 * 1024 + 1 + MAC.length + 1);
  });
});

test('every answer is 32 lower-case hexadecimal digits or empty, and stable', () => {
  const { results } = callInHost([
    ['getMacDeviceIdentify', ''], ['getMacDeviceIdentify', ''], ['getMacDeviceIdentify', '"s"'],
    ['getMacDeviceIdentify', '""'],
  ]);
  for (const r of results) assert.match(r.value, /^([0-9a-f]{32})?$/);
  assert.strictEqual(results[0].value, results[1].value);
  assert.strictEqual(results[3].value, results[0].value);
});

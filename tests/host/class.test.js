'use strict';
// The module as the host sees it: its record, its one export, the class it
// publishes, construction, receivers, a second registration and collection.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { modulePath, probePath, run, must } = require('./lib/harness');

const { NuxoDriveExtension } = require(modulePath);
const probe = require(probePath);

test('the record handed to the host holds the module values', () => {
  const out = must(process.env.NUXO_RECORD_PROBE ||
    path.resolve(__dirname, '../../build/record_probe'), [modulePath]);
  const record = Object.fromEntries(out.trim().split('\n').map((l) => {
    const space = l.indexOf(' ');
    return [l.slice(0, space), l.slice(space + 1)];
  }));
  // The version is that of the headers the module was built with, which is
  // the number this host itself carries.
  const includeDir = process.env.NUXO_NODE_INCLUDE;
  if (includeDir) {
    const header = fs.readFileSync(path.join(includeDir, 'node_version.h'), 'utf8');
    const numbers = [...header.matchAll(/#define NODE_MODULE_VERSION (\d+)/g)].map((m) => m[1]);
    assert.ok(numbers.includes(record.version), `${record.version} not in ${numbers}`);
  }
  assert.deepStrictEqual(record, {
    version: process.versions.modules,
    flags: '0',
    dso_handle: 'null',
    filename: 'extend/nuxo_drive_extension.cc',
    register_func: 'set',
    context_register_func: 'null',
    modname: 'nuxo_drive_extension',
    priv: 'null',
    link: 'null',
    slot: 'reregisters same record',
  });
});

test('the library exports exactly the initialiser slot', () => {
  const symbols = must('nm', ['-D', '--defined-only', modulePath]).trim().split('\n')
    .map((line) => line.split(' ').pop());
  assert.deepStrictEqual(symbols, ['_register_nuxo_drive_extension_']);
});

test('the class', async (t) => {
  await t.test('constructor is named NuxoDriveExtension with length 0', () => {
    assert.strictEqual(typeof NuxoDriveExtension, 'function');
    assert.strictEqual(NuxoDriveExtension.name, 'NuxoDriveExtension');
    assert.strictEqual(NuxoDriveExtension.length, 0);
  });

  await t.test('prototype methods in order, each a plain writable enumerable configurable method', () => {
    const proto = NuxoDriveExtension.prototype;
    const own = Object.getOwnPropertyNames(proto).filter((n) => n !== 'constructor');
    assert.deepStrictEqual(own, ['getMacDeviceIdentify', 'getMacUUID']);
    for (const name of own) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      assert.strictEqual(typeof d.value, 'function', name);
      assert.strictEqual(d.value.name, name);
      assert.strictEqual(d.value.length, 0);
      assert.deepStrictEqual([d.writable, d.enumerable, d.configurable], [true, true, true], name);
    }
  });

  await t.test('a call without new throws the exact TypeError', () => {
    for (const call of [() => NuxoDriveExtension(), () => NuxoDriveExtension.call({}, 1, 2),
      () => Reflect.apply(NuxoDriveExtension, undefined, [])]) {
      assert.throws(call, (e) => e instanceof TypeError &&
        e.message === 'Should use the new operator to create an instance.');
    }
  });

  await t.test('new with any arguments makes an instance with one internal field', () => {
    for (const args of [[], [1], ['a', {}, null, undefined, Symbol('s'), 10n]]) {
      const instance = new NuxoDriveExtension(...args);
      assert.ok(instance instanceof NuxoDriveExtension);
      assert.strictEqual(Object.getPrototypeOf(instance), NuxoDriveExtension.prototype);
      assert.strictEqual(probe.internalFieldCount(instance), 1);
    }
  });

  await t.test('two instances hold two native objects', () => {
    const a = probe.watch(new NuxoDriveExtension());
    const b = probe.watch(new NuxoDriveExtension());
    assert.notStrictEqual(a, '0');
    assert.notStrictEqual(a, b);
  });

  await t.test('a derived class constructs real instances', () => {
    class Derived extends NuxoDriveExtension {
      extra() { return 'extra'; }
    }
    const d = new Derived();
    assert.ok(d instanceof NuxoDriveExtension);
    assert.strictEqual(d.extra(), 'extra');
    assert.strictEqual(probe.internalFieldCount(d), 1);
    assert.strictEqual(typeof d.getMacDeviceIdentify(), 'string');
    const viaReflect = Reflect.construct(NuxoDriveExtension, [], Derived);
    assert.ok(viaReflect instanceof Derived);
  });

  await t.test('foreign receivers are refused before the method runs', () => {
    const lookalike = Object.create(NuxoDriveExtension.prototype);
    for (const name of ['getMacDeviceIdentify', 'getMacUUID']) {
      const method = NuxoDriveExtension.prototype[name];
      for (const receiver of [{}, lookalike, undefined, null, 1, 'x', () => {}]) {
        assert.throws(() => method.call(receiver, 'abc'), TypeError, `${name} on ${String(receiver)}`);
      }
    }
  });
});

test('a second registration publishes a new constructor and leaves the first working', () => {
  const trigger = process.env.NUXO_REARM_TRIGGER ||
    path.resolve(__dirname, '../../build/probe/rearm_trigger.node');
  process.env.NUXO_REARM_MODULE = modulePath;
  const second = { exports: {} };
  process.dlopen(second, trigger);
  const Again = second.exports.NuxoDriveExtension;
  assert.strictEqual(typeof Again, 'function');
  assert.notStrictEqual(Again, NuxoDriveExtension);
  assert.strictEqual(Again.name, 'NuxoDriveExtension');
  const fromFirst = new NuxoDriveExtension();
  const fromSecond = new Again();
  assert.ok(!(fromSecond instanceof NuxoDriveExtension));
  assert.strictEqual(fromFirst.getMacDeviceIdentify('x'), fromSecond.getMacDeviceIdentify('x'));
  assert.throws(() => Again(), /Should use the new operator/);
});

test('native objects are deleted exactly once, after their script objects are collected', () => {
  // In a host of its own: the probe is preloaded there so that it sees every
  // free of the watched native objects.
  const script = `
    const { NuxoDriveExtension } = require(${JSON.stringify(modulePath)});
    const probe = require(${JSON.stringify(probePath)});
    const kept = [], dropped = [];
    for (let i = 0; i < 50; i++) kept.push(new NuxoDriveExtension());
    const keptAddresses = kept.map((o) => probe.watch(o));
    (function () {
      for (let i = 0; i < 200; i++) dropped.push(probe.watch(new NuxoDriveExtension()));
    })();
    const settle = async () => {
      for (let i = 0; i < 10; i++) { global.gc(); await new Promise((r) => setImmediate(r)); }
    };
    settle().then(async () => {
      const first = dropped.map((a) => probe.frees(a));
      await settle();
      const again = dropped.map((a) => probe.frees(a));
      const keptFrees = keptAddresses.map((a) => probe.frees(a));
      kept.forEach((o) => o.getMacDeviceIdentify());
      console.log(JSON.stringify({ first, again, keptFrees }));
    });`;
  const result = run(process.execPath, ['--expose-gc', '-e', script],
    { env: { ...process.env, LD_PRELOAD: probePath } });
  assert.strictEqual(result.status, 0, result.stderr);
  const { first, again, keptFrees } = JSON.parse(result.stdout.trim().split('\n').pop());
  assert.deepStrictEqual(first, new Array(200).fill(1));
  assert.deepStrictEqual(again, new Array(200).fill(1));
  assert.deepStrictEqual(keptFrees, new Array(50).fill(0));
});

'use strict';
// A host that loads the module in one worker after another: each worker's
// end unloads it, and each load takes nothing that outlives it.
const assert = require('node:assert');
const { test } = require('node:test');
const { callInHost, callInWorkers } = require('./lib/harness');

test('forty workers in turn load the module afresh, answer as a direct load, and leave no descriptor open', () => {
  const calls = [
    ['getMacDeviceIdentify', '"abc"'], ['getMacDeviceIdentify', ''],
    ['getMacUUID', '"abc"'], ['getMacUUID', ''],
  ];
  const direct = callInHost(calls);
  const count = 40;
  const { stdout, report } = callInWorkers(calls, count);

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

'use strict';
// A host that closes its standard input and output after it has started:
// the module's descriptors never take their numbers, so both stay closed
// (the module's lines meet a closed descriptor and are lost) and the
// answers are those of a host with open streams.
const assert = require('node:assert');
const { test } = require('node:test');
const { callInHost, modulePath, runChildHost, wmicReaderPath, withWmicTool } = require('./lib/harness');

test('closed standard input and output stay closed while every source runs', () => {
  const calls = [['getMacDeviceIdentify', '"abc"'], ['getMacUUID', '"abc"'], ['getMacUUID', '']];
  const expected = callInHost(calls).results;
  const { stdout, report } = withWmicTool('header', (env) =>
    runChildHost('closed-streams-host.js', { modulePath, reader: wmicReaderPath, calls }, { env }));
  assert.deepStrictEqual(report.closed, [true, true]);
  assert.strictEqual(stdout, '');
  assert.deepStrictEqual(report.results, expected);
  assert.deepStrictEqual(report.wmic, { answer: 1, output: '4C4C4544-0042-3510-8044-B4C04F4E4E32' });
});

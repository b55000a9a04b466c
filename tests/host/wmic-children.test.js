'use strict';
// The wmic reader inside each host, through a test-only addon (the script
// module's methods never start a child): the child it leaves behind ends
// and is collected whatever the host is.
const assert = require('node:assert');
const { test } = require('node:test');
const { needsRoot, runChildHost, wmicReaderPath, withWmicTool } = require('./lib/harness');

// The host as PID 1 of a new PID namespace, as a container's first process.
const asPidOne = ['unshare', '--pid', '--fork', '--mount-proc'];

const readLines = (position) =>
  `WaitForSingleObject begin\nWaitForSingleObject end\nReadFile end\n111\n222 ${position}\n`;

// Runs a scenario of lib/wmic-host.js with the test program as wmic,
// playing `caseName`.
function inHost(scenario, caseName, { wrap = [], count = 1 } = {}) {
  return withWmicTool(caseName, (env) =>
    runChildHost('wmic-host.js', { reader: wmicReaderPath, scenario, count }, { wrap, env }));
}

test('a host that is PID 1 of its namespace collects every child once it has ended', (t) => {
  if (!needsRoot(t)) return;
  const { stdout, report } = inHost('calls', 'header', { wrap: asPidOne, count: 3 });
  assert.strictEqual(report.pid, 1);
  const uuid = '4C4C4544-0042-3510-8044-B4C04F4E4E32';
  assert.deepStrictEqual(report.results, Array(3).fill({ answer: 1, output: uuid }));
  assert.strictEqual(stdout, readLines(0).repeat(3));
  assert.ok(report.collected, `left behind: ${JSON.stringify(report.children)}`);
});

test('a child that writes more than the pipe holds ends once the reader has returned', () => {
  const { stdout, report } = inHost('flood', 'flood');
  assert.deepStrictEqual(report.result, { answer: 1, output: 'FLOOD-VALUE' });
  assert.strictEqual(stdout, readLines(0));
  assert.ok(report.ended, 'the child still writes');
});

test('a host that unloads the reader while its child runs on goes on unharmed', (t) => {
  if (!needsRoot(t)) return;
  // As PID 1 the host has a thread collecting the child when the worker
  // ends and the host unloads the addon: that thread must be gone by then.
  const { report } = inHost('unload', 'linger', { wrap: asPidOne });
  assert.deepStrictEqual(report.result, { answer: 1, output: 'LINGER' });
  assert.ok(report.unloaded, 'the host did not unload the addon');
  assert.ok(report.released, 'the child did not answer its release');
});

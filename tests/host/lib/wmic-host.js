'use strict';
// A child host that runs the wmic reader through the test addon and reports
// on standard error, so that standard output holds exactly the reader's
// lines. The test program stands first on PATH as wmic, in the folder
// NUXO_WMIC_DIR, which also holds its case. Scenarios:
//   calls   `count` calls; then waits (at most 10 s) until this host has no
//           child left, running or ended
//   flood   one call; then waits (at most 10 s) until the child has ended,
//           and ends it when it has not
//   unload  one call in a worker thread, which alone loads the addon, so
//           that the host unloads it when the worker ends; the child runs
//           on until after that, then is let go and ends
const fs = require('node:fs');
const path = require('node:path');
const { Worker } = require('node:worker_threads');

const { scenario, count } = JSON.parse(process.argv[2]);
const reader = fs.realpathSync(JSON.parse(process.argv[2]).reader);
const dir = process.env.NUXO_WMIC_DIR;

function sleep(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

function within10s(done) {
  const until = Date.now() + 10000;
  while (!done()) {
    if (Date.now() > until) return false;
    sleep(10);
  }
  return true;
}

// "pid (comm) state ppid ...", from its state on; null for no such process.
function statFields(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

// This host's children as /proc shows them, whichever PID namespace /proc
// belongs to.
function children() {
  const self = fs.readlinkSync('/proc/self');
  const found = { running: 0, zombies: 0 };
  for (const name of fs.readdirSync('/proc')) {
    const fields = /^\d+$/.test(name) ? statFields(name) : null;
    if (fields === null || fields[1] !== self) continue;
    if (fields[0] === 'Z') ++found.zombies; else ++found.running;
  }
  return found;
}

const report = (value) => process.stderr.write(`\n@@results ${JSON.stringify(value)}`);
const mapped = () => fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
  .some((line) => line.endsWith(` ${reader}`));

if (scenario === 'calls') {
  const { readWmicUuid } = require(reader);
  const results = [];
  for (let i = 0; i < count; ++i) results.push(readWmicUuid());
  const collected = within10s(() => {
    const now = children();
    return now.running === 0 && now.zombies === 0;
  });
  report({ pid: process.pid, results, collected, children: children() });
} else if (scenario === 'flood') {
  const result = require(reader).readWmicUuid();
  const child = Number(fs.readFileSync(path.join(dir, 'wmic-pid'), 'utf8'));
  const ended = within10s(() => {
    const fields = statFields(child);
    return fields === null || fields[0] === 'Z';
  });
  // One that a failed test leaves writing is ended.
  if (!ended) process.kill(child, 'SIGKILL');
  report({ result, ended });
} else if (scenario === 'unload') {
  const worker = new Worker(
    `require('node:worker_threads').parentPort.postMessage(require(${JSON.stringify(reader)}).readWmicUuid());`,
    { eval: true });
  let result = null;
  worker.on('message', (message) => { result = message; });
  worker.on('exit', () => {
    const unloaded = !mapped();
    fs.writeFileSync(path.join(dir, 'wmic-release'), 'go');
    const released = within10s(() => fs.existsSync(path.join(dir, 'wmic-done')));
    // Time for a thread left behind to wake in code that is gone.
    sleep(300);
    report({ result, unloaded, released });
  });
}

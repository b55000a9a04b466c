'use strict';
// A child host that loads the module in workers, each of which loads it
// afresh, makes the given calls (see calls.js) and ends. Scenarios:
//   in-turn      the main thread never loads the module: `count` times in
//                turn it starts a worker, so that the host unloads the
//                module again when the worker ends
//   main-holds   the main thread loads the module and makes the calls, one
//                worker tries to load it meanwhile, then the main thread
//                makes the calls again
//   two-at-once  two workers try to load it at once (neither ends before
//                both have tried), then one more worker after both ended
// It reports on standard error, leaving standard output to the module's
// lines:
//   fdsBefore, fdsAfter  entries of /proc/self/fd before the first worker
//                        (after one worker that loads nothing) and after
//                        the last has ended
//   loads[i]             for the workers in the order they were started,
//                        { mappedBefore, mappedInside, results }: whether
//                        the module was mapped just before the worker
//                        started and while it ran, and its calls' results,
//                        or error: { code, message } in place of results
//                        when its load failed
//   mappedAfter          whether the module is mapped after the last worker
//   main                 main-holds only: the main thread's results before
//                        and after the worker
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');
const { makeCalls } = require('./calls');

const { modulePath, calls, count, scenario = 'in-turn' } = JSON.parse(process.argv[2]);
const file = fs.realpathSync(modulePath);

const fds = () => fs.readdirSync('/proc/self/fd').length;
const mapped = () => fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
  .some((line) => line.endsWith(` ${file}`));

// With workerData.tried (a shared counter), the worker counts its attempt
// and waits, at most 10 s, until `of` workers have tried before it ends.
const workerBody = `
  const fs = require('node:fs');
  const { parentPort, workerData } = require('node:worker_threads');
  const { makeCalls } = require(workerData.callsPath);
  const outcome = {};
  try {
    outcome.results = makeCalls(require(workerData.modulePath).NuxoDriveExtension, workerData.calls);
  } catch (error) {
    outcome.error = { code: error.code, message: error.message };
  }
  outcome.mappedInside = fs.readFileSync('/proc/self/maps', 'utf8').split('\\n')
    .some((line) => line.endsWith(' ' + workerData.file));
  if (workerData.tried) {
    const tried = new Int32Array(workerData.tried);
    Atomics.add(tried, 0, 1);
    Atomics.notify(tried, 0);
    const until = Date.now() + 10000;
    for (let n; (n = Atomics.load(tried, 0)) < workerData.of && Date.now() < until;) {
      Atomics.wait(tried, 0, n, 100);
    }
  }
  parentPort.postMessage(outcome);
`;

function runWorker(body, workerData) {
  return new Promise((resolve, reject) => {
    let message = null;
    const worker = new Worker(body, { eval: true, workerData });
    worker.on('message', (m) => { message = m; });
    worker.on('error', reject);
    worker.on('exit', (code) => (code === 0 ? resolve(message) : reject(new Error(`worker exit ${code}`))));
  });
}

async function load(extra = {}) {
  const mappedBefore = mapped();
  const outcome = await runWorker(workerBody, {
    callsPath: require.resolve('./calls'), modulePath, file, calls, ...extra,
  });
  return { mappedBefore, ...outcome };
}

(async () => {
  await runWorker('', {});
  const fdsBefore = fds();
  const loads = [];
  const report = {};
  if (scenario === 'in-turn') {
    for (let i = 0; i < count; i++) loads.push(await load());
  } else if (scenario === 'main-holds') {
    const { NuxoDriveExtension } = require(modulePath);
    const before = makeCalls(NuxoDriveExtension, calls);
    loads.push(await load());
    report.main = { before, after: makeCalls(NuxoDriveExtension, calls) };
  } else if (scenario === 'two-at-once') {
    const tried = new SharedArrayBuffer(4);
    loads.push(...await Promise.all([load({ tried, of: 2 }), load({ tried, of: 2 })]));
    loads.push(await load());
  } else {
    throw new Error(`no scenario ${scenario}`);
  }
  Object.assign(report, { fdsBefore, fdsAfter: fds(), loads, mappedAfter: mapped() });
  process.stderr.write(`\n@@results ${JSON.stringify(report)}`);
})().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});

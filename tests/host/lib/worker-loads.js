'use strict';
// A child host whose main thread never loads the module: `count` times in
// turn it starts a worker that loads the module, makes the given calls
// (see calls.js) and ends, so that the host unloads the module again. It
// reports on standard error, leaving standard output to the module's lines:
//   fdsBefore, fdsAfter  entries of /proc/self/fd before the first worker
//                        (after one worker that loads nothing) and after
//                        the last has ended
//   loads[i]             { mappedBefore, mappedInside, results }: whether
//                        the module was mapped just before worker i started
//                        and while it ran, and its calls' results
//   mappedAfter          whether the module is mapped after the last worker
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');

const { modulePath, calls, count } = JSON.parse(process.argv[2]);
const file = fs.realpathSync(modulePath);

const fds = () => fs.readdirSync('/proc/self/fd').length;
const mapped = () => fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
  .some((line) => line.endsWith(` ${file}`));

const workerBody = `
  const fs = require('node:fs');
  const { parentPort, workerData } = require('node:worker_threads');
  const { makeCalls } = require(workerData.callsPath);
  const results = makeCalls(require(workerData.modulePath).NuxoDriveExtension, workerData.calls);
  const mappedInside = fs.readFileSync('/proc/self/maps', 'utf8').split('\\n')
    .some((line) => line.endsWith(' ' + workerData.file));
  parentPort.postMessage({ mappedInside, results });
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

(async () => {
  await runWorker('', {});
  const fdsBefore = fds();
  const loads = [];
  for (let i = 0; i < count; i++) {
    const mappedBefore = mapped();
    const { mappedInside, results } = await runWorker(workerBody, {
      callsPath: require.resolve('./calls'), modulePath, file, calls,
    });
    loads.push({ mappedBefore, mappedInside, results });
  }
  const report = { fdsBefore, fdsAfter: fds(), loads, mappedAfter: mapped() };
  process.stderr.write(`\n@@results ${JSON.stringify(report)}`);
})().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});

'use strict';
// getMacUUID per call against machineIdSync of the npm package
// node-machine-id and against reading /etc/machine-id plus crypto's MD5 in
// script, in one process. Run with standard output sent to /dev/null: the
// module writes its diagnostic lines there; the results go to standard error.
//   node bench/uuid_id_bench.js > /dev/null
// node-machine-id is found through NODE_PATH (scripts/bench.sh installs it
// into .cache/bench for the benchmark only).
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { timePerCall, report } = require('./lib/timing');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../build/nuxo_drive_extension.node');
const { NuxoDriveExtension } = require(modulePath);
const { machineIdSync } = require('node-machine-id');

const extension = new NuxoDriveExtension();
const ours = timePerCall(() => extension.getMacUUID('abc'), 7, 2000);
const plain = timePerCall(() => crypto.createHash('md5')
  .update(fs.readFileSync('/etc/machine-id', 'utf8').trim() + 'abc').digest('hex'), 7, 2000);
const package_ = timePerCall(() => machineIdSync(), 3, 20);
report('getMacUUID', ours);
report('/etc/machine-id + crypto md5 in script', plain);
report('node-machine-id machineIdSync', package_);
process.stderr.write(`getMacUUID speed-up over machineIdSync: ${(package_ / ours).toFixed(0)}x (goal >= 100)\n`);
process.stderr.write(`getMacUUID time ratio (ours/plain script read): ${(ours / plain).toFixed(3)} (goal <= 2)\n`);

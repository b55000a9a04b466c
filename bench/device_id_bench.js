'use strict';
// getMacDeviceIdentify per call against the idiomatic script way of making
// the same identifier (os.networkInterfaces() and crypto's MD5), in one
// process. Run with standard output sent to /dev/null: the module writes its
// diagnostic lines there; the results go to standard error.
//   node bench/device_id_bench.js > /dev/null
const crypto = require('node:crypto');
const os = require('node:os');
const path = require('node:path');
const { timePerCall, report } = require('./lib/timing');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../build/nuxo_drive_extension.node');
const { NuxoDriveExtension } = require(modulePath);

function scriptWay(suffix) {
  for (const entries of Object.values(os.networkInterfaces())) {
    for (const entry of entries) {
      if (entry.internal || entry.mac === '00:00:00:00:00:00') continue;
      const mac = entry.mac.toUpperCase().replace(/:/g, '-');
      return crypto.createHash('md5').update(mac + suffix).digest('hex');
    }
  }
  return '';
}


const extension = new NuxoDriveExtension();
const ours = timePerCall(() => extension.getMacDeviceIdentify('abc'));
const theirs = timePerCall(() => scriptWay('abc'));
report('getMacDeviceIdentify', ours);
report('os.networkInterfaces() + crypto md5', theirs);
process.stderr.write(`getMacDeviceIdentify time ratio (ours/script): ${(ours / theirs).toFixed(3)} (goal <= 0.5)\n`);

'use strict';
// getMacDeviceIdentify per call against the idiomatic script way of making
// the same identifier (os.networkInterfaces() and crypto's MD5), in one
// process. Run with standard output sent to /dev/null: the module writes its
// diagnostic lines there; the results go to standard error.
//   node bench/device_id_bench.js > /dev/null
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { timePerCall, report } = require('./lib/timing');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../build/nuxo_drive_extension.node');
const { NuxoDriveExtension } = require(modulePath);

const ARPHRD_LOOPBACK = 772;

// The adapter whose address the module hashes: the first link in interface
// index order with a six-byte hardware address, loopback aside. It need not
// be one that os.networkInterfaces() lists, which names only links with an
// IP address.
function modulesAdapter() {
  const links = fs.readdirSync('/sys/class/net').map((name) => {
    const read = (file) => fs.readFileSync(`/sys/class/net/${name}/${file}`, 'utf8').trim();
    return {
      name, index: Number(read('ifindex')), type: Number(read('type')),
      length: Number(read('addr_len')), address: read('address'),
    };
  });
  links.sort((a, b) => a.index - b.index);
  return links.find((link) => link.type !== ARPHRD_LOOPBACK && link.length === 6) || null;
}

const adapter = modulesAdapter();

// The script way to the same identifier: list the interfaces, take that
// adapter's address, hash its text. When the listing leaves the adapter out,
// the address read beforehand stands in (the listing is still paid for).
function scriptWay(suffix) {
  const listed = os.networkInterfaces();
  if (adapter === null) return '';
  const entries = listed[adapter.name];
  const mac = (entries ? entries[0].mac : adapter.address).toUpperCase().replace(/:/g, '-');
  return crypto.createHash('md5').update(mac + suffix).digest('hex');
}

const extension = new NuxoDriveExtension();
const ours = extension.getMacDeviceIdentify('abc');
const theirs = scriptWay('abc');
const listed = adapter !== null && os.networkInterfaces()[adapter.name] !== undefined;
process.stderr.write(`adapter: ${adapter === null ? 'none' : adapter.name}` +
  `${adapter === null || listed ? '' : ' (not listed by os.networkInterfaces(): no IP address)'}\n`);
if (ours !== theirs) {
  process.stderr.write(`the two ways disagree (${ours} against ${theirs}): nothing timed\n`);
  process.exit(1);
}
const oursTime = timePerCall(() => extension.getMacDeviceIdentify('abc'));
const theirsTime = timePerCall(() => scriptWay('abc'));
report('getMacDeviceIdentify', oursTime);
report('os.networkInterfaces() + crypto md5', theirsTime);
process.stderr.write(`getMacDeviceIdentify time ratio (ours/script): ${(oursTime / theirsTime).toFixed(3)} (goal <= 0.5)\n`);

'use strict';
// A child host that closes its standard input and output once it has
// started, as a host may, then calls both methods and the wmic reader, and
// reports on standard error whether 0 and 1 are still closed.
const fs = require('node:fs');
const { makeCalls } = require('./calls');

const { modulePath, reader, calls } = JSON.parse(process.argv[2]);
const { NuxoDriveExtension } = require(modulePath);
const { readWmicUuid } = require(reader);

function closed(fd) {
  try {
    fs.fstatSync(fd);
    return false;
  } catch (error) {
    return error.code === 'EBADF';
  }
}

fs.closeSync(0);
fs.closeSync(1);
const results = makeCalls(NuxoDriveExtension, calls);
const wmic = readWmicUuid();
// Looked at before process.stderr is first used: making it opens a
// descriptor of the host's own.
const report = JSON.stringify({ results, wmic, closed: [closed(0), closed(1)] });
process.stderr.write(`\n@@results ${report}`);

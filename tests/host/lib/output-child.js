'use strict';
// A host whose standard output is what the test made of it. It makes the
// calls of a fixed script on one instance and reports on standard error:
// "@@ready <filled bytes> <descriptor flags>" once it has filled its pipe,
// then "@@results <JSON>" at the end.
//   node output-child.js MODULE MODE
// MODE:
//   plain       only the calls
//   sync-fill   fills the pipe with the host's own synchronous writes until
//               it takes no more (the host has made it non-blocking), then
//               the calls, then END through process.stdout
//   host-queue  one long console.log line that the host cannot write at
//               once and queues, then the calls, part of them later, then
//               END through console.log
const fs = require('node:fs');

const [modulePath, mode] = process.argv.slice(2);
const { NuxoDriveExtension } = require(modulePath);
const extension = new NuxoDriveExtension();
const results = [];

function calls(part) {
  if (part === 0) {
    results.push(extension.getMacDeviceIdentify('first'));
    results.push(extension.getMacUUID('second'));
  } else {
    results.push(extension.getMacDeviceIdentify());
    results.push(extension.getMacUUID('x'.repeat(100000)));
  }
}

function flags() {
  return /flags:\s*(\d+)/.exec(fs.readFileSync('/proc/self/fdinfo/1', 'utf8'))[1];
}

function end() {
  process.stderr.write(`\n@@results ${JSON.stringify(results)}\n`);
}

if (mode === 'plain') {
  calls(0);
  calls(1);
  end();
} else if (mode === 'sync-fill') {
  process.stdout.write('');  // the host opens its pipe handle: non-blocking
  const chunk = Buffer.alloc(4096, 'y');
  let filled = 0;
  for (;;) {
    try {
      filled += fs.writeSync(1, chunk);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
      break;
    }
  }
  process.stderr.write(`@@ready ${filled} ${flags()}\n`);
  calls(0);
  calls(1);
  process.stdout.write('END\n', end);
} else if (mode === 'host-queue') {
  console.log('y'.repeat(200000));
  process.stderr.write(`@@ready 0 ${flags()}\n`);
  calls(0);
  setTimeout(() => {
    calls(1);
    console.log('END');
    end();
  }, 300);
}

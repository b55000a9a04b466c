'use strict';
// How much memory one call takes for a huge suffix: the peak resident size
// during the call above the level just before it, for a 256 MiB ASCII
// suffix, against the suffix's UTF-8 size: once for a flat string, and once
// for the same text held by the engine as a concatenation of two halves,
// which the engine flattens before it gives out its UTF-8 form. Run with
// standard output sent to /dev/null: the module echoes the suffix there; the
// results go to standard error.
//   node bench/suffix_memory_bench.js > /dev/null
// The peak is the kernel's own (VmHWM), reset just before the call by
// writing 5 to /proc/self/clear_refs.
const fs = require('node:fs');
const path = require('node:path');
const v8 = require('node:v8');
const vm = require('node:vm');

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../build/nuxo_drive_extension.node');
const { NuxoDriveExtension } = require(modulePath);

const MiB = 1 << 20;
const SUFFIX_BYTES = 256 * MiB;
const GOAL = 1.5;

function statusKiB(field) {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(fs.readFileSync('/proc/self/status', 'utf8'));
  return Number(match[1]);
}

// A flat string, as a script holds one that it read or received: the engine
// makes no new copy of it to take its UTF-8 form.
const flat = Buffer.alloc(SUFFIX_BYTES, 'a').toString('latin1');
// A new concatenation for each call: flattening one leaves it flat.
const half = Buffer.alloc(SUFFIX_BYTES / 2, 'a').toString('latin1');
const shapes = [
  { name: 'flat', make: () => flat, goal: GOAL },
  { name: 'concatenated', make: () => half + half, goal: null },
];
const extension = new NuxoDriveExtension();
// Each method's answer for the flat string, which the concatenation of the
// same text must give too.
const answers = {};

// Lets the collector free what it has to (the buffer the suffix came from)
// before the level is taken, so that no freeing falls into the call.
function settle() {
  for (let i = 0; i < 3; ++i) {
    gc();
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
  }
}

for (const shape of shapes) {
  for (const method of ['getMacDeviceIdentify', 'getMacUUID']) {
    let suffix = shape.make();
    settle();
    const before = statusKiB('VmRSS');
    fs.writeFileSync('/proc/self/clear_refs', '5');
    const identifier = extension[method](suffix);
    const peak = statusKiB('VmHWM');
    suffix = null;
    const above = (peak - before) / 1024;
    if (!(method in answers)) answers[method] = identifier;
    const good = (identifier.length === 32 || identifier === '') && identifier === answers[method];
    process.stderr.write(`${method}, 256 MiB ${shape.name} suffix: peak ${above.toFixed(1)} MiB above ` +
      `the level before the call, ${(above / (SUFFIX_BYTES / MiB)).toFixed(2)}x the suffix's UTF-8 size` +
      `${shape.goal === null ? '' : ` (goal <= ${shape.goal}x)`}${good ? '' : ' BAD ANSWER'}\n`);
  }
}

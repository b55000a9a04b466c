'use strict';
// A child host that runs out of descriptors. On one instance it makes the
// call it is given, then opens descriptors until the kernel refuses one,
// makes the call again with none left, closes `release` of them and makes
// it a third time. Reports on standard error, once every descriptor it
// opened is closed: { refusal, held, results }, where refusal is the code
// of the open that was refused and held the number it had open then.
const fs = require('node:fs');

const { modulePath, method, args, release } = JSON.parse(process.argv[2]);
const extension = new (require(modulePath).NuxoDriveExtension)();
const call = () => extension[method](...args);

const results = [call()];
const held = [];
let refusal = null;
// The host runs under a lowered limit; the bound only keeps a host that
// was given none from running on.
while (held.length < 1 << 20) {
  try {
    held.push(fs.openSync('/dev/null', 'r'));
  } catch (error) {
    refusal = error.code;
    break;
  }
}
const atLimit = held.length;
results.push(call());
for (const fd of held.splice(held.length - release)) fs.closeSync(fd);
results.push(call());
for (const fd of held) fs.closeSync(fd);
process.stderr.write(`\n@@results ${JSON.stringify({ refusal, held: atLimit, results })}`);

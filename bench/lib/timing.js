'use strict';
// Shared by the script-level benchmarks.

// Nanoseconds per call: the best of `rounds` rounds of `callsPerRound` calls,
// after a warm-up, so that one slow round (another process, a collection)
// does not count.
function timePerCall(fn, rounds = 7, callsPerRound = 2000) {
  for (let i = 0; i < Math.min(200, callsPerRound); i++) fn();
  let best = Infinity;
  for (let r = 0; r < rounds; r++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < callsPerRound; i++) fn();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / callsPerRound);
  }
  return best;
}

// One result line on standard error (standard output carries the module's
// own diagnostic lines).
function report(name, ns) {
  process.stderr.write(`${name.padEnd(44)} ${(ns / 1000).toFixed(2)} us/call\n`);
}

module.exports = { timePerCall, report };

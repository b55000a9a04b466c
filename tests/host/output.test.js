'use strict';
// The module's lines on a standard output that is no quiet terminal: a pipe
// that the host has made non-blocking and filled, read by the test only
// after a pause; a pipe whose reader is gone. Every line must arrive whole
// and in order, exactly as on a pipe that is read at once.
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { modulePath, run } = require('./lib/harness');

const child = path.join(__dirname, 'lib', 'output-child.js');
const O_NONBLOCK = 0o4000;

function resultsOf(stderr) {
  const marker = stderr.lastIndexOf('\n@@results ');
  assert.ok(marker >= 0, `no results from host: ${stderr}`);
  return JSON.parse(stderr.slice(marker + 11));
}

// The calls with standard output read as it comes: what every other run
// must match.
function reference() {
  const result = run(process.execPath, [child, modulePath, 'plain']);
  assert.strictEqual(result.status, 0, result.stderr);
  return { lines: result.stdout, results: resultsOf(result.stderr) };
}

// Runs the child in `mode` with its standard output on a pipe that nobody
// reads until the child has said it is ready and `pauseMs` more have passed.
function slowlyRead(mode, pauseMs) {
  return new Promise((resolve, reject) => {
    const host = spawn(process.execPath, [child, modulePath, mode], { stdio: ['ignore', 'pipe', 'pipe'] });
    host.stdout.pause();
    const out = [];
    let err = '';
    let ready = null;
    host.stderr.setEncoding('utf8');
    host.stderr.on('data', (text) => {
      err += text;
      const match = /@@ready (\d+) (\d+)/.exec(err);
      if (match && ready === null) {
        ready = { filled: Number(match[1]), flags: parseInt(match[2], 8) };
        setTimeout(() => host.stdout.on('data', (chunk) => out.push(chunk)).resume(), pauseMs);
      }
    });
    host.on('error', reject);
    host.on('close', (status) => {
      if (status !== 0 || ready === null) {
        reject(new Error(`host failed (${status}): ${err}`));
        return;
      }
      resolve({ ready, stdout: Buffer.concat(out).toString('latin1'), results: resultsOf(err) });
    });
  });
}

test('a full non-blocking pipe: each line waits for room and arrives whole, in order', async () => {
  const expected = reference();
  const { ready, stdout, results } = await slowlyRead('sync-fill', 700);
  assert.ok(ready.flags & O_NONBLOCK, 'the host left its pipe blocking: nothing is tested');
  assert.ok(ready.filled >= 4096, `the pipe took only ${ready.filled} bytes`);
  assert.deepStrictEqual(results, expected.results);
  assert.strictEqual(stdout.length, ready.filled + expected.lines.length + 4);
  assert.ok(stdout.startsWith('y'.repeat(ready.filled)));
  assert.ok(stdout.slice(ready.filled) === `${expected.lines}END\n`,
    `lines after the fill differ: ${JSON.stringify(stdout.slice(ready.filled, ready.filled + 200))}`);
});

test('behind output that the host still queues, no line is lost or cut', async () => {
  // The host wrote what the pipe took of its long line and keeps the rest
  // in its own queue, which only its event loop writes: a line that comes
  // before that runs is written where the pipe stands.
  const expected = reference();
  const { stdout, results } = await slowlyRead('host-queue', 700);
  assert.deepStrictEqual(results, expected.results);
  assert.strictEqual(stdout.length, 200001 + expected.lines.length + 4);
  const lines = expected.lines.split('\n').slice(0, -1);
  let at = 0;
  for (const line of lines) {
    const found = stdout.indexOf(`${line}\n`, at);
    assert.ok(found >= 0, `line ${JSON.stringify(line.slice(0, 40))} is missing after ${at}`);
    at = found + line.length + 1;
  }
  assert.ok(stdout.endsWith('\nEND\n'));
  assert.strictEqual(stdout.replace(/[^y]/g, '').length >= 200000, true);
});

test('a pipe whose reader is gone: the lines are lost, the answers are not', async () => {
  const expected = reference();
  const host = spawn(process.execPath, [child, modulePath, 'plain'], { stdio: ['ignore', 'pipe', 'pipe'] });
  host.stdout.destroy();
  let err = '';
  host.stderr.setEncoding('utf8');
  host.stderr.on('data', (text) => { err += text; });
  const status = await new Promise((resolve) => host.on('close', resolve));
  assert.strictEqual(status, 0, err);
  assert.deepStrictEqual(resultsOf(err), expected.results);
});

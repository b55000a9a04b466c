'use strict';
// Shared pieces of the host tests: where the module under test is, child
// hosts that make calls and report them (in their main thread, or in
// workers that load the module one after another), network and mount
// namespaces.

const assert = require('node:assert');
const crypto = require('node:crypto');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../../../build/nuxo_drive_extension.node');
const probePath = process.env.NUXO_HOST_PROBE ||
  path.resolve(__dirname, '../../../build/probe/host_probe.node');

function md5(...parts) {
  const hash = crypto.createHash('md5');
  for (const part of parts) hash.update(typeof part === 'string' ? Buffer.from(part, 'utf8') : part);
  return hash.digest('hex');
}

const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;

// Tests that need root skip elsewhere; under CI a skip would hide a gap, so
// there it fails instead.
function needsRoot(t) {
  if (isRoot) return true;
  if (process.env.CI === 'true') assert.fail('this test needs root, and CI runs as root');
  t.skip('needs root');
  return false;
}

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 28, ...options });
  if (result.error) throw result.error;
  return result;
}

function must(command, args, options) {
  const result = run(command, args, options);
  assert.strictEqual(result.status, 0, `${command} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

// Runs a child host script (in this directory) in a fresh host process
// (optionally wrapped, e.g. by `ip netns exec NAME`), handing it spec as
// JSON. Answers { stdout, report }: the module's lines and what the script
// reported on standard error after "@@results ". With binary, stdout is a
// Buffer rather than text.
function runChildHost(script, spec, { wrap = [], env, binary = false } = {}) {
  const argv = [...wrap, process.execPath, path.join(__dirname, script), JSON.stringify(spec)];
  const result = run(argv[0], argv.slice(1), { env: env || process.env, encoding: 'buffer' });
  const stderr = result.stderr.toString();
  assert.strictEqual(result.status, 0, `host failed (${result.status}): ${stderr}`);
  const marker = stderr.lastIndexOf('\n@@results ');
  assert.ok(marker >= 0, `no results from host: ${stderr}`);
  return {
    stdout: binary ? result.stdout : result.stdout.toString(),
    report: JSON.parse(stderr.slice(marker + 11)),
  };
}

// Runs `calls` (see calls.js) in a fresh host process that loads the module
// itself. Answers { stdout, results } where results[i] is { value } or
// { error }.
function callInHost(calls, options) {
  const { stdout, report } = runChildHost('call.js', { modulePath, calls }, options);
  return { stdout, results: report };
}

// Runs `calls` in workers, each of which loads the module afresh, in a
// fresh host process: `count` workers in turn, or another scenario of
// worker-loads.js (which describes them and the report).
function callInWorkers(calls, { count, scenario }, options) {
  return runChildHost('worker-loads.js', { modulePath, calls, count, scenario }, options);
}

let namespaceSerial = 0;

// A network namespace holding loopback and the given links, created in
// this order so that their interface indexes follow it. links: [{ name,
// mac, altnames }], altnames (optional) being how many alternative names of
// 120 characters the link carries; each makes its link's message 128
// bytes longer.
function withNetns(links, body) {
  const name = `nuxo-${process.pid}-${++namespaceSerial}`;
  must('ip', ['netns', 'add', name]);
  try {
    for (const link of links) {
      must('ip', ['-n', name, 'tuntap', 'add', 'mode', 'tap', 'name', link.name]);
      must('ip', ['-n', name, 'link', 'set', link.name, 'address', link.mac]);
      let batch = '';
      for (let i = 0; i < (link.altnames || 0); i++) {
        const altname = `${link.name}-${String(i).padStart(119 - link.name.length, '0')}`;
        batch += `link property add dev ${link.name} altname ${altname}\n`;
      }
      if (batch) must('ip', ['-n', name, '-batch', '-'], { input: batch });
    }
    return body(['ip', 'netns', 'exec', name]);
  } finally {
    run('ip', ['netns', 'del', name]);
  }
}

const wmicReaderPath = process.env.NUXO_WMIC_READER ||
  path.resolve(__dirname, '../../../build/probe/wmic_reader.node');
const wmicFixturePath = process.env.NUXO_WMIC_FIXTURE ||
  path.resolve(__dirname, '../../../build/wmic_fixture');

// Runs body(env) with the test program standing first on PATH as wmic, in a
// folder of this run's own (NUXO_WMIC_DIR in env), playing `caseName`.
function withWmicTool(caseName, body) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nuxo-wmic-'));
  try {
    fs.copyFileSync(wmicFixturePath, path.join(dir, 'wmic'));
    fs.chmodSync(path.join(dir, 'wmic'), 0o755);
    fs.writeFileSync(path.join(dir, 'wmic-case'), caseName);
    return body({ ...process.env, PATH: `${dir}:${process.env.PATH}`, NUXO_WMIC_DIR: dir });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function tempFile(contents) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nuxo-'));
  const file = path.join(dir, 'file');
  fs.writeFileSync(file, contents);
  return file;
}

module.exports = {
  modulePath, probePath, md5, isRoot, needsRoot, run, must, runChildHost, callInHost, callInWorkers,
  withNetns, tempFile, wmicReaderPath, withWmicTool,
};

'use strict';
// Prints this machine's device identifiers as the module gives them.
//   node examples/device-id.js [suffix]
// The module also writes its own diagnostic lines to standard output.
const path = require('node:path');

const modulePath = process.env.NUXO_MODULE ||
  path.resolve(__dirname, '../build/nuxo_drive_extension.node');
const { NuxoDriveExtension } = require(modulePath);

const extension = new NuxoDriveExtension();
const args = process.argv.length > 2 ? [process.argv[2]] : [];
const fromAdapter = extension.getMacDeviceIdentify(...args);
const fromUuid = extension.getMacUUID(...args);
console.log(`getMacDeviceIdentify: ${fromAdapter || '(no adapter with a six-byte address)'}`);
console.log(`getMacUUID:           ${fromUuid || '(no system UUID)'}`);

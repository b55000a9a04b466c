'use strict';
// A child host: loads the module, makes the calls it is given on one
// instance and reports each result on standard error, so that standard
// output holds exactly the module's own lines.
const { makeCalls } = require('./calls');

const { modulePath, calls } = JSON.parse(process.argv[2]);
const results = makeCalls(require(modulePath).NuxoDriveExtension, calls);
process.stderr.write(`\n@@results ${JSON.stringify(results)}`);

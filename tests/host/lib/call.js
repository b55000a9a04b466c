'use strict';
// A child host: loads the module, makes the calls it is given on one
// instance and reports each result on standard error, so that standard
// output holds exactly the module's own lines.
const { modulePath, calls } = JSON.parse(process.argv[2]);
const { NuxoDriveExtension } = require(modulePath);
const extension = new NuxoDriveExtension();
const results = [];
for (const [method, argumentsSource] of calls) {
  const args = new Function(`return [${argumentsSource}];`)();
  try {
    const value = extension[method](...args);
    results.push({ value: typeof value === 'string' ? value : { notAString: typeof value } });
  } catch (error) {
    results.push({ error: { name: error && error.name, message: String(error && error.message) } });
  }
}
process.stderr.write(`\n@@results ${JSON.stringify(results)}`);

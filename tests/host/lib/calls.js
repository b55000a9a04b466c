'use strict';
// Makes calls on one instance of the module's class. Each call is
// [method, argumentsSource], the arguments written as JavaScript, e.g.
// ['getMacUUID', '"abc", 1']. Answers one entry a call: { value } or { error }.
function makeCalls(NuxoDriveExtension, calls) {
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
  return results;
}

module.exports = { makeCalls };

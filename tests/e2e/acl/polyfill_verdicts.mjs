// Prints the urlpattern-polyfill package's verdicts for addresses against URL patterns.
// Usage: node polyfill_verdicts.mjs <node_modules dir> <input file>
// The input file holds one JSON document: {"patterns": [...], "addresses": [...]}. The output
// is one line per address: a JSON array of booleans, one per pattern.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [modulesDir, inputFile] = process.argv.slice(2);
const require = createRequire(path.join(modulesDir, 'noop.js'));
const polyfill = require('urlpattern-polyfill/urlpattern');
const URLPatternClass = polyfill.URLPattern ?? polyfill.default?.URLPattern;
const input = JSON.parse(readFileSync(inputFile, 'utf8'));
const patterns = input.patterns.map((text) => new URLPatternClass(text));
const lines = input.addresses.map((address) =>
  JSON.stringify(patterns.map((pattern) => {
    try {
      return pattern.test(address);
    } catch {
      return false;
    }
  })));
process.stdout.write(lines.join('\n') + '\n');

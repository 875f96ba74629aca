// The stand-in server's modules, checked from its own folder (it keeps no lint tools of its own):
//   cd ../devserver && ../web/node_modules/.bin/eslint --config ../web/eslint.devserver.config.js src
import { importCycles } from './eslint.cycles.js';

export default [importCycles(['**/*.mjs'], ['.mjs', '.js'])];

// Exits 0 when <root>/node_modules holds every package that
// <root>/package-lock.json pins, each at its pinned version; 1 (saying what
// differs) when npm ci is due.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const root = process.argv[2] || '.';
const lock = JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8'));

function installedVersion(path) {
  try {
    return JSON.parse(readFileSync(join(root, path, 'package.json'), 'utf8')).version;
  } catch {
    return null;
  }
}

for (const [path, entry] of Object.entries(lock.packages || {})) {
  // The root entry is the project itself; optional packages may be left out
  // on this platform, and links point elsewhere.
  if (path === '' || entry.optional || entry.link) continue;
  const installed = installedVersion(path);
  if (installed !== entry.version) {
    console.log(`${path}: ${installed ? `${installed} installed` : 'not installed'}, the lock file pins ${entry.version}`);
    process.exit(1);
  }
}

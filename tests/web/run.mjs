// CTest entry of one browser test file: checks what the test needs, then
// runs it under node's test runner. Exit 77 means skipped.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const SKIP = 77;
const [testFile] = process.argv.slice(2);
const binary = process.env.ZELVORA_BINARY;

if (!testFile) {
  console.error('usage: node run.mjs TEST_FILE (with ZELVORA_BINARY set)');
  process.exit(2);
}
if (!binary || !existsSync(binary)) {
  console.log(`SKIPPED: the executable ${binary || '(ZELVORA_BINARY unset)'} has not been built`);
  process.exit(SKIP);
}
try {
  createRequire(import.meta.url).resolve('playwright-core');
} catch (e) {
  console.error('playwright-core is not installed: run scripts/install-deps.sh (npm ci at the repository root)');
  process.exit(1);
}

// A test file that cannot run yet writes its reason to this file
// (skipTestFile in harness.mjs); a clean run with a reason counts as skipped.
const markerDir = mkdtempSync(join(tmpdir(), 'zelvora-skip-'));
const marker = join(markerDir, 'reason');
const env = { ...process.env, PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD: '1', ZELVORA_SKIP_MARKER: marker };
const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', testFile], { stdio: 'inherit', env });
const status = result.status === null ? 1 : result.status;
const reason = existsSync(marker) ? readFileSync(marker, 'utf8') : null;
rmSync(markerDir, { recursive: true, force: true });
if (status === 0 && reason !== null) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIP);
}
process.exit(status);

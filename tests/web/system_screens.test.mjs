import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  BASE_URL, startApp, openBootedPage, apiJson, assertNoPageProblems, screenshotDir, visibleViews,
} from './harness.mjs';

let env;
let page;
before(async () => {
  env = await startApp();
  page = await openBootedPage(env.browser);
});
after(async () => { if (env) await env.close(); });

const shot = (name) => page.screenshot({ path: join(screenshotDir(), `system-${name}.png`) });
const text = (id) => page.locator('#' + id).textContent();
const lastToast = () => page.locator('#toast-box .toast').last().textContent();

// Expected refusals are the test's own; anything else still fails it.
function dropExpectedProblems(pattern) {
  const left = env.browser.problems.filter((p) => !pattern.test(p));
  env.browser.problems.splice(0, env.browser.problems.length, ...left);
}

function receipt(number) {
  return {
    company_id: 1, voucher_type: 'Receipt', voucher_number: number, date: '2026-05-02', total_amount: 750,
    entries: [{ ledger_id: 3, amount: 750, is_debit: true }, { ledger_id: 12, amount: 750, is_debit: false }],
  };
}

test('integrity check shows the reply: PASS, its foreign-key line and the table counts', async () => {
  const { data: reply } = await apiJson('GET', '/api/system/integrity-check');
  await page.locator('.ribbon-item:has(> #ribbon-data)').click();
  await page.locator('#ribbon-data .dropdown-entry', { hasText: 'Verify Data Integrity' }).click();
  await page.waitForFunction(() => document.getElementById('integrity-check-content').style.display === 'block');
  assert.equal(await text('integrity-status-badge'), 'PASS (0 Corruption)');
  assert.equal(await text('integrity-pragma-result'), 'PRAGMA integrity_check: ok');
  assert.equal(await text('integrity-fk-badge'), '0 FK Violations');
  assert.equal(await text('integrity-fk-result'), 'PRAGMA foreign_key_check: clean');
  assert.equal(await text('integrity-count-vouchers'), String(reply.vouchers_count));
  assert.equal(await text('integrity-count-entries'), String(reply.voucher_entries_count));
  assert.equal(await text('integrity-count-ledgers'), String(reply.ledgers_count));
  assert.equal(await text('integrity-count-items'), String(reply.stock_items_count));
  assert.equal(await text('integrity-count-audit'), String(reply.audit_trail_count));
  await shot('integrity');

  // A corrupted reply with two violations: the badge and the line follow it.
  await page.route('**/api/system/integrity-check', (route) => route.fulfill({
    contentType: 'application/json',
    body: JSON.stringify({ ...reply, status: 'corrupted', foreign_key_violations: ['Table a (rowid 1) references invalid b', '<b>x</b>'] }),
  }));
  await page.getByRole('button', { name: '🔄 Re-run Diagnostics' }).click();
  await page.waitForFunction(() => document.getElementById('integrity-status-badge').textContent === 'CORRUPTION DETECTED');
  assert.equal(await text('integrity-pragma-result'), 'PRAGMA integrity_check: corrupted');
  assert.equal(await text('integrity-fk-badge'), '2 FK Violations');
  assert.equal(await text('integrity-fk-result'), 'PRAGMA foreign_key_check: 2 broken references');
  assert.deepEqual(await page.locator('#integrity-fk-list li').allTextContents(),
    ['Table a (rowid 1) references invalid b', '<b>x</b>']);
  await page.route('**/api/system/integrity-check', (route) => route.fulfill({
    status: 400, contentType: 'application/json', body: JSON.stringify({ error: 'Integrity check failed: disk I/O error' }),
  }));
  await page.getByRole('button', { name: '🔄 Re-run Diagnostics' }).click();
  await page.waitForFunction(() => document.getElementById('integrity-check-loading').textContent.startsWith('Failed'));
  assert.equal(await text('integrity-check-loading'), 'Failed to run integrity check: Integrity check failed: disk I/O error');
  assert.equal(await page.locator('#integrity-check-content').isVisible(), false);
  await page.unrouteAll();
  dropExpectedProblems(/integrity-check -> 400/);
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});

test('diagnostics show the database file, its real size, the entry count and the served address', async () => {
  const { data: reply } = await apiJson('GET', '/api/system/diagnostics');
  assert.ok(reply.database_size_bytes > 0);
  await page.locator('.ribbon-item:has(> #ribbon-help)').click();
  await page.locator('#ribbon-help .dropdown-entry', { hasText: 'Diagnostics & Network Status' }).click();
  await page.waitForFunction(() => document.getElementById('diagnostics-content').style.display === 'block');
  assert.equal(await text('diag-db-file'), reply.database_file);
  assert.equal(await text('diag-db-size'), (reply.database_size_bytes / 1048576).toFixed(2) + ' MB');
  assert.equal(await text('diag-integrity'), 'ok');
  assert.equal(await text('diag-vch-count'), String(reply.total_vouchers));
  assert.equal(await text('diag-entry-count'), String(reply.voucher_entries_count));
  assert.equal(await text('diag-ledger-count'), String(reply.total_ledgers));
  assert.equal(await text('diag-audit-count'), String(reply.audit_trail_count));
  assert.equal(await text('diag-http-port'), 'Port ' + new URL(BASE_URL).port);
  // The program binds all interfaces when it can.
  assert.equal(reply.served_host, '0.0.0.0');
  assert.equal(await text('diag-http-host'), 'HTTP / all interfaces (0.0.0.0)');
  await shot('diagnostics');
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});

test('backup: the company count, a .zvb download; restore asks first, then brings the books back', async () => {
  const tmp = mkdtempSync(join(tmpdir(), 'zelvora-restore-'));
  try {
    const { data: count } = await apiJson('GET', '/api/reports/daybook/count?company_id=1');
    const { data: ledgers } = await apiJson('GET', '/api/ledgers?company_id=1');
    await page.getByText('1-Click Backup Company Data (.zvb)').click();
    await page.waitForFunction(() => document.getElementById('backup-vch-count').textContent !== '-'
      || document.getElementById('backup-modal-company-name').value !== '');
    await page.waitForTimeout(200);
    assert.equal(await text('backup-vch-count'), count.total > 0 ? String(count.total) : '-');
    assert.equal(await text('backup-ledger-count'), String(ledgers.length));
    assert.equal(await page.locator('#backup-modal-company-name').inputValue(), (await apiJson('GET', '/api/company')).data.name);
    // The first thing the dialog says: the file holds every company's books.
    assert.equal(await page.locator('#backup-company-modal .modal-body > *').first().getAttribute('id'), 'backup-scope-note');
    assert.match(await text('backup-scope-note'), /every company/);
    await shot('backup');
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#btn-download-backup').click(),
    ]);
    assert.match(download.suggestedFilename(), /\.zvb$/);
    const backupPath = join(tmp, 'books.zvb');
    await download.saveAs(backupPath);
    assert.equal(readFileSync(backupPath).subarray(0, 4).toString('latin1'), 'ZVB1');
    await page.waitForFunction(() => !document.getElementById('backup-company-modal').classList.contains('open'));

    // A voucher posted after the backup is gone once the backup is restored.
    const posted = await apiJson('POST', '/api/vouchers', receipt('AFTER-BACKUP-1'));
    assert.equal(posted.status, 200, JSON.stringify(posted.data));
    const restores = [];
    page.on('request', (r) => { if (r.url().includes('/api/backup/restore')) restores.push(r.method()); });

    await page.getByText('Restore Company Data (.zvb / .sqlite)').click();
    assert.equal(await page.locator('#restore-company-modal .modal-body > *').first().getAttribute('id'), 'restore-scope-note');
    assert.match(await text('restore-scope-note'), /replaces the books of every company/);
    assert.equal(await page.locator('#btn-execute-restore').isDisabled(), true);
    await page.locator('#restore-file-input').setInputFiles(backupPath);
    assert.equal(await text('restore-file-name'), 'books.zvb');
    assert.equal(await page.locator('#btn-execute-restore').isDisabled(), false);
    // Choosing nothing after a file hides the details again.
    await page.locator('#restore-file-input').setInputFiles([]);
    assert.equal(await page.locator('#restore-file-details').isVisible(), false);
    assert.equal(await page.locator('#btn-execute-restore').isDisabled(), true);
    await page.locator('#restore-file-input').setInputFiles(backupPath);

    // Asked first; saying no sends nothing.
    await page.locator('#btn-execute-restore').click();
    assert.equal(await page.locator('#restore-confirm-box').isVisible(), true);
    assert.match(await text('restore-confirm-text'), /every company/);
    await shot('restore-confirm');
    await page.locator('#btn-restore-confirm-no').click();
    assert.deepEqual(restores, []);
    assert.equal((await apiJson('GET', '/api/reports/daybook/count?company_id=1')).data.total, count.total + 1);

    await page.locator('#btn-execute-restore').click();
    await page.locator('#btn-restore-confirm-yes').click();
    await page.waitForFunction(() => document.getElementById('view-daybook').style.display === 'flex');
    assert.match(await lastToast(), /^✅ Company '.*' restored successfully/);
    assert.deepEqual(await visibleViews(page), ['view-daybook']);
    assert.equal(await page.locator('#restore-company-modal').evaluate((d) => d.classList.contains('open')), false);
    assert.deepEqual(restores, ['POST']);
    assert.equal((await apiJson('GET', '/api/reports/daybook/count?company_id=1')).data.total, count.total);
    assert.equal(await page.evaluate(() => allDayBookItems.some((v) => v.voucher_number === 'AFTER-BACKUP-1')), false);
    // The trail records the restore.
    const trail = (await apiJson('GET', '/api/audit-trail?company_id=1')).data;
    assert.equal(trail[0].action, 'RESTORE');
    assert.match(trail[0].details, /every company/);

    // Junk is refused with the server's message and the button works again.
    const junkPath = join(tmp, 'junk.zvb');
    writeFileSync(junkPath, 'definitely not a backup');
    await page.evaluate(() => openRestoreCompanyModal());
    await page.locator('#restore-file-input').setInputFiles(junkPath);
    await page.locator('#btn-execute-restore').click();
    await page.locator('#btn-restore-confirm-yes').click();
    await page.waitForFunction(() => [...document.querySelectorAll('#toast-box .toast')].some((t) => t.textContent.startsWith('❌ Restore failed: ')));
    const refusal = await page.evaluate(() => [...document.querySelectorAll('#toast-box .toast')]
      .map((t) => t.textContent).find((t) => t.startsWith('❌ Restore failed: ')));
    const server = await fetch(BASE_URL + '/api/backup/restore', { method: 'POST', body: 'definitely not a backup' });
    assert.equal(refusal, '❌ Restore failed: ' + (await server.json()).error);
    assert.equal(await page.locator('#btn-execute-restore').isDisabled(), false);
    assert.equal(await page.locator('#restore-progress-bar').isVisible(), false);
    await shot('restore-refused');
    dropExpectedProblems(/backup\/restore -> 400/);
    await page.keyboard.press('Escape');
    assertNoPageProblems(assert, env.browser);
  } finally {
    rmSync(tmp, { recursive: true, force: true });
  }
});

function zbarAvailable() {
  try {
    execFileSync('sh', ['-c', 'command -v zbarimg'], { stdio: 'ignore' });
    return true;
  } catch (e) {
    return false;
  }
}

test('LAN dialog: a real address, a link-local one and a server error', async (t) => {
  const stub = (reply, status = 200) => page.route('**/api/system/lan-info', (route) => route.fulfill({
    status, contentType: 'application/json', body: JSON.stringify(reply),
  }));

  await stub({ all_ips: ['169.254.3.4'], is_connected: true, lan_url: 'http://169.254.3.4:9191', local_ip: '169.254.3.4', port: 9191 });
  await page.locator('.ribbon-item', { hasText: 'Mobile' }).click();
  await page.waitForFunction(() => document.getElementById('mobile-lan-badge').textContent !== 'Connecting...');
  assert.equal(await page.locator('#mobile-lan-url').inputValue(), 'No Local Wi-Fi Network Detected');
  assert.equal(await text('mobile-lan-badge'), '🔴 Offline / No Wi-Fi');
  assert.match(await text('mobile-qr-container'), /No Wi-Fi Network Connected/);
  await shot('lan-offline');

  await page.unrouteAll();
  await stub({ error: 'boom' }, 500);
  await page.locator('#mobile-qr-container button', { hasText: '🔄 Retry' }).click();
  await page.waitForFunction(() => document.getElementById('mobile-lan-url').value === 'Server Error detecting LAN');
  assert.equal(await text('mobile-qr-container'), 'Failed to reach server.');
  assert.equal(await text('mobile-lan-badge'), 'Connecting...');
  await shot('lan-error');
  dropExpectedProblems(/lan-info -> 500/);

  await page.unrouteAll();
  const url = 'http://192.168.1.23:9191';
  await stub({ all_ips: ['192.168.1.23'], is_connected: true, lan_url: url, local_ip: '192.168.1.23', port: 9191 });
  await page.evaluate(() => openMobileConnectModal());
  await page.waitForFunction(() => document.getElementById('mobile-lan-url').value.startsWith('http'));
  assert.equal(await page.locator('#mobile-lan-url').inputValue(), url);
  assert.equal(await text('mobile-lan-badge'), '🟢 Wi-Fi: 192.168.1.23');
  await shot('lan-connected');
  await page.unrouteAll();

  const hasEncoder = await page.evaluate(() => typeof generateQrSvg === 'function');
  if (!hasEncoder || !zbarAvailable()) {
    t.skip(hasEncoder ? 'zbarimg is not installed' : 'the QR encoder is not on this page yet');
  } else {
    const tmp = mkdtempSync(join(tmpdir(), 'zelvora-qr-'));
    try {
      const png = join(tmp, 'qr.png');
      await page.locator('#mobile-qr-container').screenshot({ path: png });
      const decoded = execFileSync('zbarimg', ['--quiet', '--raw', png], { encoding: 'utf8' }).trim();
      assert.equal(decoded, url);
    } finally {
      rmSync(tmp, { recursive: true, force: true });
    }
  }
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});

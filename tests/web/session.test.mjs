import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openBootedPage, waitForBoot, assertNoPageProblems, visibleViews } from './harness.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

test('the last view comes back after a reload, unless resuming is switched off', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#gateway-box .menu-item', { hasText: 'Stock Summary' }).click();
  await page.reload();
  await waitForBoot(page);
  assert.deepEqual(await visibleViews(page), ['view-stocksummary']);
  assert.deepEqual(await page.evaluate(() => navigationHistory), ['gateway', 'stocksummary']);
  const record = JSON.parse(await page.evaluate(() => localStorage.getItem('zelvora_session_state')));
  assert.equal(record.activeView, 'stocksummary');
  assert.equal(record.draft, null);
  assert.equal(typeof record.timestamp, 'number');

  // Esc from the restored view goes back to the gateway.
  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['view-gateway']);

  await page.evaluate(() => { localStorage.setItem('zelvora_restore_view', 'false'); openView('pnl'); });
  await page.reload();
  await waitForBoot(page);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvora_session_state'))).activeView, 'gateway');
  assertNoPageProblems(assert, env.browser);
});

test('an unreadable session record is ignored', async () => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => localStorage.setItem('zelvora_session_state', '{not json'));
  // Reloading would overwrite the record on unload; restore it directly.
  await page.evaluate(() => restoreSessionState());
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assertNoPageProblems(assert, env.browser);
});

test('an open voucher dialog is saved as a draft of its head fields, unless drafts are switched off', async () => {
  const page = await openBootedPage(env.browser);
  const saved = () => page.evaluate(() => {
    saveSessionState();
    return JSON.parse(localStorage.getItem('zelvora_session_state'));
  });
  assert.equal((await saved()).draft, null, 'a closed voucher dialog is no draft');

  const partyId = await page.evaluate(() => {
    activeVoucherType = 'Receipt';
    currentEntryMode = 'as_voucher';
    openModal('voucher-modal');
    const party = document.getElementById('vch-party-select');
    party.selectedIndex = 2;
    document.getElementById('vch-date').value = '2026-05-09';
    document.getElementById('vch-narration').value = 'Being cash received';
    return party.value;
  });
  assert.deepEqual((await saved()).draft, {
    isOpen: true,
    vType: 'Receipt',
    vDate: '2026-05-09',
    partyLedger: partyId,
    narration: 'Being cash received',
    entryMode: 'as_voucher',
  });

  await page.evaluate(() => localStorage.setItem('zelvora_autosave_drafts', 'false'));
  const record = await saved();
  assert.equal(record.draft, null);
  assert.equal(record.activeView, 'gateway');
  await page.evaluate(() => {
    localStorage.removeItem('zelvora_autosave_drafts');
    closeModal('voucher-modal');
  });
  assertNoPageProblems(assert, env.browser);
});

// The long lists draw only the rows near the view; scrolling through one
// shows every record exactly once, and the counts, search and export still
// cover every record.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openBootedPage, waitForBoot, apiJson, assertNoPageProblems } from './harness.mjs';
import { ledgerIds, postVoucher, downloadOf, dmy } from './report_helpers.mjs';

let env;
const BILLS = 400;
const LEDGERS = 300;

before(async () => {
  env = await startApp();
  const id = await ledgerIds();
  const party = id['Dhanvek Stores Delhi'];
  for (let i = 1; i <= BILLS; i++) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    await postVoucher({ type: 'Sales', number: 'W-' + i, date: '2026-05-' + day, party, debit: party,
      credit: id['Sales Account (18% GST)'], amount: 100 + i });
  }
  const { data: groups } = await apiJson('GET', '/api/groups');
  const debtors = groups.find((g) => g.name === 'Sundry Debtors');
  for (let i = 1; i <= LEDGERS; i++) {
    const made = await apiJson('POST', '/api/ledgers', { name: 'Windowed Party ' + String(i).padStart(3, '0'),
      group_id: debtors.id, state_code: '07' });
    assert.equal(made.status, 200, JSON.stringify(made.data));
  }
});
after(async () => { if (env) await env.close(); });

// Scrolls the box that holds the table from top to bottom in steps shorter
// than the drawn margin; returns the key of every data row seen on the way
// (the voucher id, or the first two or three cells' texts), failing when
// one step shows a key twice.
async function scrollThrough(page, bodyId, keyOf) {
  return page.evaluate(async ({ id, kind }) => {
    const key = (row) => (kind === 'id' ? row.dataset.voucherId
      : [...row.cells].slice(0, kind === 'first3' ? 3 : 2).map((c) => c.textContent).join('|'));
    const body = document.getElementById(id);
    let box = body.parentElement;
    while (box && !(box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY))) {
      box = box.parentElement;
    }
    box = box || document.scrollingElement;
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const seen = [];
    const drawnCounts = [];
    box.scrollTop = 0;
    await frame();
    for (let step = 0; step < 5000; step++) {
      const rows = [...body.rows].filter((r) => !r.classList.contains('windowed-spacer'));
      const keys = rows.map(key);
      if (new Set(keys).size !== keys.length) throw new Error('a row is drawn twice at step ' + step);
      drawnCounts.push(rows.length);
      for (const k of keys) if (!seen.includes(k)) seen.push(k);
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) break;
      box.scrollTop += Math.max(50, box.clientHeight * 0.7);
      await frame();
    }
    return { seen, mostDrawn: Math.max(...drawnCounts) };
  }, { id: bodyId, kind: keyOf });
}

const exportFile = async (page, bodyId) => {
  const file = await downloadOf(page, () => page.evaluate((id) => exportTableToCsv(id, 'list.csv'), bodyId));
  return file.bytes.subarray(3).toString('utf8').split('\r\n');
};

test('the day book draws a window, shows every voucher once on scrolling, and exports them all', async () => {
  const page = await openBootedPage(env.browser);
  const { data: all } = await apiJson('GET', '/api/reports/daybook?limit=-1');
  assert.ok(all.length >= BILLS);
  await page.evaluate(() => openView('daybook'));
  await page.waitForFunction(() => document.querySelector('#daybook-table-body tr[data-voucher-id]'));
  const drawn = await page.locator('#daybook-table-body tr[data-voucher-id]').count();
  assert.ok(drawn < all.length / 2, `only a window is drawn (${drawn} of ${all.length})`);

  const { seen, mostDrawn } = await scrollThrough(page, 'daybook-table-body', 'id');
  assert.deepEqual(seen, all.map((v) => String(v.id)), 'every voucher once, in the day book order');
  assert.ok(mostDrawn < all.length / 2);

  const lines = await exportFile(page, 'daybook-table-body');
  assert.equal(lines.length, 1 + all.length);
  assert.deepEqual(lines.slice(1).map((l) => JSON.parse('[' + l + ']')[2]), all.map((v) => v.voucher_number));

  // The type filter runs over every voucher, not the drawn ones.
  await page.locator('#daybook-filter-type').selectOption('Sales');
  const sales = all.filter((v) => v.voucher_type === 'Sales');
  const filtered = await scrollThrough(page, 'daybook-table-body', 'id');
  assert.deepEqual(filtered.seen, sales.map((v) => String(v.id)));
  assertNoPageProblems(assert, env.browser);
});

test('the export from the first screen reads and writes every voucher', async () => {
  const page = await openBootedPage(env.browser);
  // A start on the gateway, with no view to bring back.
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await waitForBoot(page);
  await page.evaluate(() => openView('gateway'));
  const { data: all } = await apiJson('GET', '/api/reports/daybook?limit=-1');
  assert.equal(await page.evaluate(() => dayBookRowsFresh), false, 'the boot reads no day book');
  const file = await downloadOf(page, () => page.evaluate(() => exportReportToCsv()));
  assert.equal(file.name, 'DayBook_Ledger_Export.csv');
  const lines = file.bytes.subarray(3).toString('utf8').split('\r\n');
  assert.equal(lines.length, 1 + all.length);
  assertNoPageProblems(assert, env.browser);
});

test('bills outstanding and ageing: every bill once on scrolling, the counts and exports over every bill', async () => {
  const page = await openBootedPage(env.browser);
  const { data: os } = await apiJson('GET', '/api/reports/outstandings');
  await page.evaluate(() => openView('outstandings'));
  await page.waitForFunction((n) => currentOutstandingsData && currentOutstandingsData.receivables.length === n,
    os.receivables.length);
  const key = 'first3';
  const bills = await scrollThrough(page, 'outstandings-table-body', key);
  assert.deepEqual(bills.seen, os.receivables.map((b) => [dmy(b.date), b.voucher_number, b.party_name].join('|')));
  assert.ok(bills.mostDrawn < os.receivables.length / 2);
  assert.equal((await exportFile(page, 'outstandings-table-body')).length, 1 + os.receivables.length);

  const { data: ageing } = await apiJson('GET', '/api/reports/ageing-analysis');
  await page.evaluate(() => openView('ageing'));
  await page.waitForFunction(() => document.querySelector('#ageing-table-body .badge'));
  const counts = await page.evaluate(() => ['0-30', '31-60', '61-90', 'over-90']
    .map((s) => parseInt(document.getElementById('ageing-count-' + s).textContent, 10)));
  assert.equal(counts.reduce((a, b) => a + b, 0), ageing.bill_details.length);
  const aged = await scrollThrough(page, 'ageing-table-body', key);
  assert.deepEqual(aged.seen, ageing.bill_details.map((b) => [dmy(b.date), b.voucher_number, b.party_name].join('|')));
  assert.equal((await exportFile(page, 'ageing-table-body')).length, 1 + ageing.bill_details.length);
  assertNoPageProblems(assert, env.browser);
});

test('the ledger list searches every ledger and numbers the rows through the whole list', async () => {
  const page = await openBootedPage(env.browser);
  const ledgers = await page.evaluate(() => currentLedgers.length);
  await page.evaluate(() => openView('ledgers'));
  const key = 'first2';
  const { seen } = await scrollThrough(page, 'ledgers-table-body', key);
  assert.equal(seen.length, ledgers);
  assert.deepEqual(seen.map((k) => Number(k.split('|')[0])), Array.from({ length: ledgers }, (_, i) => i + 1));

  // The last ledgers match; they sit far below the first window.
  await page.locator('#ledgers-search-input').fill('windowed party 29');
  await page.locator('#ledgers-search-input').dispatchEvent('input');
  const names = await page.locator('#ledgers-table-body tr td:nth-child(2)').allTextContents();
  assert.deepEqual(names, ['Windowed Party 290', 'Windowed Party 291', 'Windowed Party 292', 'Windowed Party 293',
    'Windowed Party 294', 'Windowed Party 295', 'Windowed Party 296', 'Windowed Party 297', 'Windowed Party 298',
    'Windowed Party 299']);
  assertNoPageProblems(assert, env.browser);
});

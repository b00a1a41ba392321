import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  startApp, openBootedPage, apiJson, assertNoPageProblems, screenshotDir,
} from './harness.mjs';

let env;
let page;
before(async () => {
  env = await startApp();
  for (const [name, group] of [['A One Traders', 'Sundry Debtors'], ['The Kestrel Mart', 'Sundry Debtors']]) {
    const { data: groups } = await apiJson('GET', '/api/groups');
    const created = await apiJson('POST', '/api/ledgers', {
      name, group_id: groups.find((g) => g.name === group).id, opening_balance: 0, is_debit: true, registration_type: 'Unregistered',
    });
    assert.equal(created.status, 200, JSON.stringify(created.data));
  }
  page = await openBootedPage(env.browser);
});
after(async () => { if (env) await env.close(); });

const shot = async (name) => {
  await page.evaluate(() => document.getElementById('toast-box').replaceChildren());
  await page.screenshot({ path: join(screenshotDir(), `smart-${name}.png`) });
};
const text = (id) => page.locator('#' + id).textContent();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitForToast(prefix) {
  await page.waitForFunction((p) => [...document.querySelectorAll('#toast-box .toast')].some((t) => t.textContent.startsWith(p)), prefix);
  return page.evaluate((p) => [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent).filter((t) => t.startsWith(p)).pop(), prefix);
}
const localToday = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

// A decision service of the test's own on the port the program asks.
function startDecisionStub(decide) {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', async () => {
      if (req.url === '/health') {
        res.end(JSON.stringify({ status: 'online', engine: 'Stub Engine' }));
        return;
      }
      const state = JSON.parse(body).state;
      seen.push(state);
      const { delay = 0, reply } = decide(state);
      await sleep(delay);
      res.setHeader('Connection', 'close');
      res.end(JSON.stringify(reply));
    });
  });
  return new Promise((resolve) => server.listen(9195, '127.0.0.1', () => resolve({
    seen, close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  })));
}
const decision = (choice, confidence, extra = {}) => ({
  decisions: [{ choice, confidence }, { choice: 'Cash', confidence: 0.9 }, { noul: 0.1 }, { choice: 'Stub Nature' }],
  fallback: false, latency_ms: 7, ...extra,
});

test('the two parsers on English and Hinglish phrases and bank SMS texts', async () => {
  const phrases = [
    ['Sold 10000 to Dhanvek Stores Delhi cash', 'Sales', 10000, 'Dhanvek Stores Delhi', 'Cash'],
    ['Paid 5000 to Torvane India via SBI', 'Payment', 5000, 'Torvane India Limited', 'State Bank of India'],
    ['Paid 3500 cash for staff dinner and restaurant food', 'Payment', 3500, 'Torvane India Limited', 'Cash'],
    ['Varnel ji ko 2000 gpay kiya', 'Payment', 2000, 'Varnel ji', 'State Bank of India'],
    ['Aaj Meera se 1500 mila', 'Receipt', 1500, 'Meera', 'Cash'],
    ['Kal 800 ka saman khareeda Brenvik se', 'Purchase', 800, 'Brenvik Limited', 'Cash'],
    ['Received Rs 12,500.50 from Dhanvek via HDFC', 'Receipt', 12500.5, 'Dhanvek Stores Delhi', 'State Bank of India'],
    ['Bikri 4500 Solvane', 'Sales', 4500, 'Solvane Company Limited', 'Cash'],
    ['Transfer to account 9988 done', 'Sales', 0, 'account', 'Cash'],
  ];
  for (const [input, type, amount, party, mode] of phrases) {
    const parse = await page.evaluate((t) => parseSmartCommand(t), input);
    assert.deepEqual([parse.voucherType, parse.amount, parse.partyName, parse.paymentMode], [type, amount, party, mode], input);
    assert.equal(parse.narration, 'Gen Z Quick Entry: ' + input);
  }
  assert.equal(await page.evaluate(() => parseSmartCommand('   ')), null);

  const hasDateReader = await page.evaluate(() => typeof normalizeCsvDate === 'function');
  const sms = [
    ['Rs 5,000.00 debited from A/c ending 1920 on 15-Oct-26 to Torvane India Ltd UPI ref 348271',
      'Payment', 5000, '348271', 'Torvane India Limited', '2026-10-15'],
    ['INR 2,350 credited to A/c XX1920 from Meera Sharma on 03/11/2026. Ref No 99887766',
      'Receipt', 2350, '99887766', 'Meera Sharma', '2026-11-03'],
    // Neither "A" of "A One Traders" nor "The" of "The Kestrel Mart" is a party.
    ['Rs 900 paid to The Grand Store on 05-11-2026', 'Payment', 900, '', 'The Grand Store', '2026-11-05'],
    ['Rs 1,200 received from A One Traders txn 5521', 'Receipt', 1200, '5521', 'A One Traders', null],
    ['Your a/c 4455 was debited', 'Payment', 0, '', 'Torvane India Limited', null],
  ];
  for (const [input, type, amount, ref, party, date] of sms) {
    const parse = await page.evaluate((t) => parseSmsCommand(t), input);
    assert.deepEqual([parse.voucherType, parse.amount, parse.refNo, parse.partyName, parse.paymentMode],
      [type, amount, ref, party, 'State Bank of India'], input);
    assert.equal(parse.date, date && hasDateReader ? date : localToday(), input);
    assert.equal(parse.narration, 'Bank SMS Auto-Parsed [Ref: ' + (ref || 'N/A') + ']: ' + input.slice(0, 90));
  }
  assertNoPageProblems(assert, env.browser);
});

test('the dialog: preview cards, a blank card without an amount, the blocked-credit suffix once, the rule engine type', async () => {
  await page.locator('#btn-mode-smart').click();
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'smart-prompt-input');
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), true);
  await page.locator('#smart-prompt-input').pressSequentially('Varnel ji ko 2000 gpay kiya', { delay: 5 });
  assert.deepEqual([await text('nlp-parse-vtype'), await text('nlp-parse-amount'), await text('nlp-parse-party'), await text('nlp-parse-mode')],
    ['Payment', '₹2,000.00', 'Varnel ji', 'State Bank of India']);
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), false);
  // The server's rule engine answers (no service runs): its label and nature.
  await page.waitForFunction(() => document.getElementById('rav-confidence-tag').textContent.startsWith('⚡ Native Fallback'));
  assert.equal(await text('rav-confidence-tag'), '⚡ Native Fallback • Single-Pass Decision (0.5ms)');
  assert.equal(await page.locator('#rav-blocked-itc-alert').isVisible(), false);

  await page.locator('#smart-prompt-input').fill('Transfer to account 9988 done');
  assert.deepEqual([await text('nlp-parse-vtype'), await text('nlp-parse-amount'), await text('nlp-parse-party')], ['-', '₹0.00', '-']);
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), true);

  await page.getByRole('button', { name: 'Paid 3500 cash for staff dinner and restaurant food' }).click();
  await page.locator('#smart-prompt-input').press('End');
  await page.locator('#smart-prompt-input').press('Space');
  await page.locator('#smart-prompt-input').press('Backspace');
  await page.waitForFunction(() => document.getElementById('rav-nature-tag').textContent === 'Nature: Indirect Expense');
  await sleep(400);
  assert.equal(await page.locator('#rav-blocked-itc-alert').isVisible(), true);
  const narration = await page.evaluate(() => activeSmartParsedData.narration);
  assert.equal(narration.split('Sec 17(5)').length - 1, 1, narration);
  assert.ok(narration.endsWith(' [GST Sec 17(5) Blocked ITC]'), narration);
  await shot('prompt');

  await page.locator('#smart-tab-sms-btn').click();
  assert.equal(await page.locator('#smart-pane-nlp').isVisible(), false);
  assert.equal(await page.locator('#rav-intelligence-panel').isVisible(), false);
  await page.locator('#smart-sms-input').fill('Rs 5,000.00 debited from A/c ending 1920 on 15-Oct-26 to Torvane India Ltd UPI ref 348271');
  assert.deepEqual([await text('sms-parse-vtype'), await text('sms-parse-amount'), await text('sms-parse-ref'), await text('sms-parse-party')],
    ['Payment', '₹5,000.00', '348271', 'Torvane India Limited']);
  await page.waitForFunction(() => document.getElementById('rav-intelligence-panel').style.display === 'block');
  await shot('sms');
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});

test('decisions: stale replies are dropped, 0.75 keeps the type, 0.76 and a postable type replace it, Journal never does', async () => {
  const stub = await startDecisionStub((state) => {
    if (state.includes('slow')) return { delay: 1200, reply: decision('Receipt', 0.99) };
    if (state.includes('edge')) return { reply: decision('Receipt', 0.75) };
    if (state.includes('over')) return { reply: decision('Receipt', 0.76) };
    if (state.includes('journal')) return { reply: decision('Journal', 0.99) };
    return { reply: decision('Purchase', 0.9) };
  });
  try {
    await page.evaluate(() => openSmartEntryModal());
    const decides = [];
    const onResponse = (r) => { if (r.url().endsWith('/api/ai/rav/decide')) decides.push(r.request().postDataJSON().state); };
    page.on('response', onResponse);

    // Two characters parse but ask nothing.
    await page.locator('#smart-prompt-input').fill('5 ');
    await sleep(300);
    assert.deepEqual(stub.seen, []);

    await page.locator('#smart-prompt-input').fill('Paid 700 slow');
    await page.waitForFunction(() => true);
    await sleep(300);
    await page.locator('#smart-prompt-input').fill('Paid 700 fast');
    await page.waitForFunction(() => document.getElementById('nlp-parse-vtype').textContent === 'Purchase');
    while (decides.length < 2) await sleep(50);
    await sleep(200);
    assert.deepEqual(stub.seen, ['Paid 700 slow', 'Paid 700 fast']);
    assert.equal(await text('nlp-parse-vtype'), 'Purchase', 'the slow reply for the older text changed nothing');
    assert.equal(await text('rav-confidence-tag'), '⚡ Rav AI (0.43B DeBERTa) • Single-Pass Decision (7ms)');
    assert.equal(await text('rav-nature-tag'), 'Nature: Stub Nature');

    const cases = [['Paid 700 edge', 'Payment'], ['Paid 700 over', 'Receipt'], ['Paid 700 journal', 'Payment']];
    for (const [input, type] of cases) {
      const before = decides.length;
      await page.locator('#smart-prompt-input').fill(input);
      while (decides.length === before) await sleep(30);
      await sleep(100);
      assert.equal(await text('nlp-parse-vtype'), type, input);
      assert.equal(await page.evaluate(() => activeSmartParsedData.voucherType), type, input);
    }
    page.off('response', onResponse);

    await page.locator('#genz-smart-rav-badge').click();
    assert.equal(await waitForToast('⚡ Rav AI Active'), '⚡ Rav AI Active (Stub Engine)');
    assert.equal(await text('genz-smart-rav-badge'), '⚡ Rav AI Active');
  } finally {
    await stub.close();
  }
  await page.locator('#genz-smart-rav-badge').click();
  assert.equal(await waitForToast('⚡ Rav AI: Offline'), '⚡ Rav AI: Offline (Fallback Rule-Engine Active)');
  assert.equal(await text('genz-smart-rav-badge'), '⚡ Native Fallback');
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});

async function vouchersOf(companyId) {
  return (await apiJson('GET', `/api/vouchers?company_id=${companyId}`)).data;
}

test('posting: this company ledgers, the next free ZV number, one click one voucher, Enter posts', async () => {
  const year = new Date().getFullYear();
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const byName = (n) => ledgers.find((l) => l.name === n);
  const taken = await apiJson('POST', '/api/vouchers', {
    company_id: 1, voucher_type: 'Sales', voucher_number: `ZV/${year}/0007`, date: '2026-05-01', total_amount: 10,
    entries: [{ ledger_id: byName('Dhanvek Stores Delhi').id, amount: 10, is_debit: true }, { ledger_id: byName('Cash').id, amount: 10, is_debit: false }],
  });
  assert.equal(taken.status, 200, JSON.stringify(taken.data));

  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST' && r.url().includes('/api/vouchers')) posts.push(r.url()); });
  await page.keyboard.press('Alt+S');
  assert.equal(await page.locator('#genz-smart-modal').evaluate((d) => d.classList.contains('open')), true);
  await page.getByRole('button', { name: 'Sold 10000 to Dhanvek Stores Delhi cash' }).click();
  await page.evaluate(() => {
    const button = document.getElementById('btn-execute-smart-voucher');
    button.click();
    button.click();
    executeSmartPromptVoucher();
  });
  const toast = await waitForToast('⚡ Gen Z Auto-Created: ');
  assert.equal(toast, `⚡ Gen Z Auto-Created: Sales ZV/${year}/0008 of ₹10,000.00!`);
  assert.equal(posts.length, 1, posts.join());
  assert.ok(posts[0].includes('company_id=1'));
  await page.waitForFunction(() => !document.getElementById('genz-smart-modal').classList.contains('open'));
  // The button is given back once the request has settled, which may be a
  // moment after the dialog closes.
  await page.waitForFunction(() => !smartPostInFlight);
  assert.equal(await page.locator('#btn-execute-smart-voucher').textContent(), '⚡ Record Voucher Instantly (Enter)');

  const sale = (await vouchersOf(1)).find((v) => v.voucher_number === `ZV/${year}/0008`);
  assert.equal(sale.voucher_type, 'Sales');
  assert.equal(sale.is_invoice, true);
  assert.equal(sale.place_of_supply, '07');
  assert.equal(sale.date, localToday());
  assert.equal(sale.party_ledger_id, byName('Dhanvek Stores Delhi').id);
  assert.deepEqual(sale.entries.map((e) => [e.ledger_id, e.amount, e.is_debit]),
    [[byName('Dhanvek Stores Delhi').id, 10000, true], [byName('Sales Account (18% GST)').id, 10000, false]]);
  // The page's day-book rows, read again at their next use, hold it.
  assert.ok(await page.evaluate(async (n) => (await ensureDayBookRows()).some((v) => v.voucher_number === n), `ZV/${year}/0008`));

  // Enter in the prompt posts; each voucher type keeps its own series, as
  // the books number them.
  await page.evaluate(() => openSmartEntryModal());
  await page.locator('#smart-prompt-input').fill('Aaj Dhanvek se 1500 mila');
  await page.locator('#smart-prompt-input').press('Enter');
  assert.equal(await waitForToast('⚡ Gen Z Auto-Created: Receipt'), `⚡ Gen Z Auto-Created: Receipt ZV/${year}/0001 of ₹1,500.00!`);
  const receipt = (await vouchersOf(1)).find((v) => v.voucher_number === `ZV/${year}/0001` && v.voucher_type === 'Receipt');
  assert.deepEqual(receipt.entries.map((e) => [e.ledger_id, e.is_debit]),
    [[byName('Cash').id, true], [byName('Dhanvek Stores Delhi').id, false]]);
  await shot('posted');
  assertNoPageProblems(assert, env.browser);
});

function findBooks(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (name === 'zelvora.sqlite') return path;
    if (statSync(path).isDirectory()) {
      const found = findBooks(path);
      if (found) return found;
    }
  }
  return null;
}

test('in another company the ledgers are that company own, and a missing one refuses with its name', async () => {
  const made = await apiJson('POST', '/api/companies', { name: 'Second Books Pvt Ltd', financial_year_from: '2026-04-01', state: 'Delhi', state_code: '07' });
  assert.equal(made.status, 200, JSON.stringify(made.data));
  const { data: companies } = await apiJson('GET', '/api/companies');
  const second = companies.find((c) => c.name === 'Second Books Pvt Ltd');
  const books = findBooks(env.app.dir);
  const sql = (q) => execFileSync('sqlite3', ['-json', books, q], { encoding: 'utf8' });
  const ledgersOfSecond = () => JSON.parse(sql(`SELECT l.id, l.name, g.name AS group_name FROM ledgers l
    JOIN account_groups g ON g.id = l.group_id WHERE l.company_id = ${second.id} ORDER BY l.name`) || '[]');
  await page.evaluate(async (company) => { currentCompany = company; await loadMasters(); }, second);
  assert.ok(await page.evaluate((id) => currentLedgers.length > 0 && activeCompanyId() === id, second.id));

  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST' && r.url().includes('/api/vouchers')) posts.push(r.url()); });
  await page.evaluate(() => openSmartEntryModal());
  await page.locator('#smart-prompt-input').fill('Sold 5000 to Kestrel Retail');
  await page.locator('#btn-execute-smart-voucher').click();
  assert.equal(await waitForToast('Failed to record voucher: this company has no '),
    'Failed to record voucher: this company has no party ledger named "Kestrel Retail" or in Sundry Debtors or Sundry Creditors. Create it first; nothing was posted.');
  assert.deepEqual(posts, []);
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), false);
  await shot('refused');

  const group = JSON.parse(sql(`SELECT id FROM account_groups WHERE company_id = ${second.id} AND name = 'Sundry Debtors'`))[0].id;
  sql(`INSERT INTO ledgers (company_id, name, group_id, registration_type) VALUES (${second.id}, 'Kestrel Retail', ${group}, 'Unregistered')`);
  await page.evaluate(() => loadMasters());
  await page.locator('#smart-prompt-input').fill('Sold 5000 to Kestrel Retail');
  await page.locator('#btn-execute-smart-voucher').click();
  const toast = await waitForToast('⚡ Gen Z Auto-Created: ');
  const number = toast.match(/Sales (ZV\/\d{4}\/\d{4})/)[1];
  assert.ok(number.endsWith('/0001'), number);
  assert.equal(posts.length, 1);
  assert.ok(posts[0].includes(`company_id=${second.id}`), posts[0]);
  const stored = JSON.parse(sql(`SELECT v.company_id, e.ledger_id, e.is_debit FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id
    WHERE v.voucher_number = '${number}' AND v.company_id = ${second.id} ORDER BY e.is_debit DESC`));
  const own = ledgersOfSecond();
  assert.deepEqual(stored.map((r) => [r.company_id, own.find((l) => l.id === r.ledger_id)?.name, r.is_debit]), [
    [second.id, 'Kestrel Retail', 1],
    [second.id, 'Sales Account (18% GST)', 0],
  ]);
  await page.evaluate(async () => { currentCompany = null; await loadCompany(); await loadMasters(); });
  assertNoPageProblems(assert, env.browser);
});

test('quick tiles: the toggle, the stored mode after a reload, and the Smart Bar tile', async () => {
  await page.locator('#btn-mode-genz-toggle').click();
  assert.equal(await text('btn-mode-genz-toggle'), '🏛️ Classic View');
  assert.equal(await page.locator('#genz-quick-tiles').isVisible(), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_genz_mode')), 'true');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
  assert.equal(await page.evaluate(() => document.body.classList.contains('genz-mode')), true);
  assert.equal(await page.locator('#genz-quick-tiles').isVisible(), true);
  await shot('tiles');
  await page.locator('.quick-tile', { hasText: 'Smart Bar' }).click();
  assert.equal(await page.locator('#genz-smart-modal').evaluate((d) => d.classList.contains('open')), true);
  await page.keyboard.press('Escape');
  await page.locator('#btn-mode-genz-toggle').click();
  assert.equal(await text('btn-mode-genz-toggle'), '⚡ Quick Tiles');
  assert.equal(await page.locator('#genz-quick-tiles').isVisible(), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_genz_mode')), 'false');
  assertNoPageProblems(assert, env.browser);
});

// With two banks the text must say which: by an account-number tail the
// ledger carries, or by its name; an SMS debit from a bank credits that
// bank, never cash; none named asks instead of guessing.
test('banks by name or account tail; several and none named asks; the nature from the ledger role', async () => {
  await page.evaluate(() => {
    const bankGroup = currentGroups.find((g) => g.name === 'Bank Accounts');
    currentGroups.push({ id: 99001, name: 'Private Banks', parent_id: bankGroup.id, nature: bankGroup.nature });
    currentLedgers.push({ id: 99002, company_id: activeCompanyId(), name: 'HDFC Bank', group_id: 99001,
      group_name: 'Private Banks', account_no: '50100012341920' });
  });
  const sms = await page.evaluate(() => parseSmsCommand(
    'Rs 5,000.00 debited from A/c XX1920 on 15-Oct-26 to Torvane India Ltd UPI ref 348271'));
  assert.deepEqual([sms.voucherType, sms.paymentMode, sms.moneyLedgerId, sms.bankQuestion], ['Payment', 'HDFC Bank', 99002, '']);
  const named = await page.evaluate(() => parseSmartCommand('Received 2000 from Dhanvek in HDFC Bank'));
  assert.deepEqual([named.voucherType, named.paymentMode], ['Receipt', 'HDFC Bank']);
  const none = await page.evaluate(() => parseSmartCommand('Paid 700 to Torvane India by bank'));
  assert.equal(none.paymentMode, '');
  assert.equal(none.bankQuestion, 'Which bank? Name it in the text: State Bank of India / HDFC Bank');
  const cash = await page.evaluate(() => parseSmartCommand('Paid 300 to Torvane India cash'));
  assert.equal(cash.paymentMode, 'Cash');

  await page.evaluate(() => openSmartEntryModal());
  await page.locator('#smart-prompt-input').fill('Paid 700 to Torvane India by bank');
  await page.waitForFunction(() => document.getElementById('nlp-parse-mode').textContent.startsWith('Which bank?'));
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), true);
  assert.equal(await text('rav-nature-tag'), 'Nature: Supplier');
  await page.locator('#smart-prompt-input').fill('Paid 700 to Torvane India from HDFC Bank');
  await page.waitForFunction(() => document.getElementById('nlp-parse-mode').textContent === 'HDFC Bank');
  assert.equal(await page.locator('#btn-execute-smart-voucher').isDisabled(), false);
  await page.keyboard.press('Escape');
  await page.evaluate(async () => { await loadMasters(); });
  assertNoPageProblems(assert, env.browser);
});

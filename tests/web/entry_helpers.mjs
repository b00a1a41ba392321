// Shared steps of the voucher, masters and company tests.
import { apiJson } from './harness.mjs';

// The page's browser confirmations answered by the test: each call of
// confirm() is recorded and answered with the next answer (true when none
// is left).
export async function answerConfirms(page, answers) {
  await page.evaluate((list) => {
    window.__confirmAnswers = list.slice();
    window.__confirmSeen = [];
    window.confirm = (message) => {
      window.__confirmSeen.push(String(message));
      return window.__confirmAnswers.length ? window.__confirmAnswers.shift() : true;
    };
  }, answers);
}

export const confirmsSeen = (page) => page.evaluate(() => window.__confirmSeen || []);

// Drops the problems the test expects (refused requests it provokes).
export function dropExpectedProblems(browser, pattern) {
  for (let i = browser.problems.length - 1; i >= 0; i--) {
    if (pattern.test(browser.problems[i])) browser.problems.splice(i, 1);
  }
}

export async function toastTexts(page) {
  return page.locator('#toast-box .toast').allTextContents();
}

// Every toast the page has shown, read from the toast box and from a log
// that outlives the toasts' fading.
export async function waitForToast(page, pattern) {
  await page.evaluate(() => {
    if (window.__toastLog) return;
    window.__toastLog = [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent);
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) window.__toastLog.push(n.textContent);
    }).observe(document.getElementById('toast-box'), { childList: true });
  });
  try {
    await page.waitForFunction((source) => window.__toastLog.some((t) => new RegExp(source).test(t)),
      pattern.source, { timeout: 10000 });
  } catch (e) {
    const seen = await page.evaluate(() => window.__toastLog);
    throw new Error(`no toast matching ${pattern}; seen: ${JSON.stringify(seen)}`);
  }
}

export async function clearToasts(page) {
  await page.evaluate(() => {
    document.getElementById('toast-box').replaceChildren();
    if (window.__toastLog) window.__toastLog.length = 0;
  });
}

export async function vouchersOf(companyId = 1) {
  return (await apiJson('GET', '/api/vouchers?company_id=' + companyId)).data;
}

export async function ledgersOf(companyId = 1) {
  return (await apiJson('GET', '/api/ledgers?company_id=' + companyId)).data;
}

export async function voucherByNumber(number, companyId = 1) {
  const found = (await vouchersOf(companyId)).find((v) => v.voucher_number === number);
  if (!found) return null;
  return (await apiJson('GET', '/api/vouchers/' + found.id + '?company_id=' + companyId)).data;
}

// The legs of a stored voucher as [ledger name, 'Dr' | 'Cr', amount].
export function legsOf(voucher, ledgers) {
  const name = (id) => (ledgers.find((l) => l.id === id) || {}).name;
  return voucher.entries.map((e) => [name(e.ledger_id), e.is_debit ? 'Dr' : 'Cr', e.amount]);
}

// Opens a new voucher of the type and waits for its proposed number.
export async function openVoucher(page, type) {
  await page.evaluate((t) => openVoucherModal(t), type);
  await page.waitForFunction(() => document.getElementById('vch-no').value !== '');
}

export async function selectPartyByName(page, name) {
  await page.evaluate((n) => {
    const party = currentLedgers.find((l) => l.name === n);
    document.getElementById('vch-party-select').value = String(party.id);
    updatePartyDetails();
  }, name);
}

export async function setItemRow(page, index, { item, qty, rate }) {
  const row = page.locator('#vch-item-rows .vch-item-row').nth(index);
  if (item) {
    const id = await page.evaluate((n) => String(currentStockItems.find((s) => s.name === n).id), item);
    await row.locator('.item-select').selectOption(id);
  }
  if (qty !== undefined) await row.locator('.item-qty').fill(String(qty));
  if (rate !== undefined) await row.locator('.item-rate').fill(String(rate));
}

export async function saveVoucherAndWait(page) {
  await page.locator('#vch-save-btn').click();
  await page.waitForFunction(() => !document.getElementById('voucher-modal').classList.contains('open'));
}

// The two Dr/Cr lines of the dialog: ledger names and the amount.
export async function setDrCr(page, debitName, creditName, amount) {
  await page.evaluate(([d, c, a]) => {
    const id = (n) => String(currentLedgers.find((l) => l.name === n).id);
    document.getElementById('av-ledger-1').value = id(d);
    document.getElementById('av-drcr-1').value = '1';
    document.getElementById('av-ledger-2').value = id(c);
    document.getElementById('av-drcr-2').value = '0';
    document.getElementById('av-amt-1').value = String(a);
    calcVoucherTotal();
  }, [debitName, creditName, amount]);
}

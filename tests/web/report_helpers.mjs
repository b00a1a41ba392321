// Shared steps of the register and bank-reconciliation browser tests.
import { readFileSync } from 'node:fs';
import { BASE_URL, apiJson, waitForBoot, screenshotDir } from './harness.mjs';

export async function ledgerIds() {
  const { data } = await apiJson('GET', '/api/ledgers');
  return Object.fromEntries(data.map((l) => [l.name, l.id]));
}

// Posts a two-leg voucher: `debit` and `credit` are ledger ids.
export async function postVoucher({ type, number, date, party, debit, credit, amount, narration }) {
  const posted = await apiJson('POST', '/api/vouchers', {
    company_id: 1,
    voucher_type: type,
    voucher_number: number,
    date,
    party_ledger_id: party ?? null,
    narration: narration ?? null,
    total_amount: amount,
    entries: [
      { ledger_id: debit, amount, is_debit: true, bill_ref_type: 'New Ref' },
      { ledger_id: credit, amount, is_debit: false, bill_ref_type: 'New Ref' },
    ],
    inventory: [],
  });
  if (posted.status !== 200) throw new Error(`posting ${number} failed: ${JSON.stringify(posted.data)}`);
  return posted.data.id;
}

// The file a click offers for download: its suggested name and bytes.
export async function downloadOf(page, action) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 5000 }), action()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Runs `action` and returns the downloads it started within `ms`.
export async function downloadsDuring(page, action, ms = 400) {
  const seen = [];
  const listener = (d) => seen.push(d.suggestedFilename());
  page.on('download', listener);
  await action();
  await page.waitForTimeout(ms);
  page.off('download', listener);
  return seen;
}

export const toastTexts = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent));

// Removes the toasts shown so far, so the next check sees only new ones.
export const clearToasts = (page) => page.evaluate(() => document.getElementById('toast-box').replaceChildren());

export const cellTexts = (page, bodyId) => page.evaluate((id) =>
  [...document.getElementById(id).rows].map((r) => [...r.cells].map((c) => c.textContent.trim())), bodyId);

// Browser confirmations answered in order by the test; one nobody expected
// is a problem, as the harness has it.
export function confirmAnswers(page, browser) {
  const queue = [];
  page.removeAllListeners('dialog');
  page.on('dialog', (dialog) => {
    const answer = queue.shift();
    if (!answer) {
      browser.problems.push(`unexpected browser dialog: ${dialog.type()} ${dialog.message()}`);
      dialog.dismiss().catch(() => {});
      return;
    }
    answer.message = dialog.message();
    (answer.accept ? dialog.accept() : dialog.dismiss()).catch(() => {});
  });
  return (accept) => {
    const answer = { accept, message: null };
    queue.push(answer);
    return answer;
  };
}

// Requests the page sends to paths starting with `prefix` while it runs.
export async function requestsDuring(page, prefix, action) {
  const seen = [];
  const listener = (r) => { if (new URL(r.url()).pathname.startsWith(prefix)) seen.push(r.url()); };
  page.on('request', listener);
  await action();
  await page.waitForTimeout(150);
  page.off('request', listener);
  return seen;
}

// Takes the expected refusals out of the harness's problem list.
export function dropExpectedRefusals(browser, pattern) {
  browser.problems.splice(0, browser.problems.length, ...browser.problems.filter((p) => !pattern.test(p)));
}

// Boots the page in the light, dark and narrow looks in turn and lets
// `shoot(page, dir, label)` take that look's screenshots.
export async function inEveryLook(browser, shoot) {
  const dir = screenshotDir();
  const page = await browser.newPage();
  for (const [width, scheme, label] of [[1366, 'light', 'light'], [1366, 'dark', 'dark'], [390, 'light', 'narrow']]) {
    await page.setViewportSize({ width, height: 800 });
    await page.emulateMedia({ colorScheme: scheme });
    await page.goto(BASE_URL + '/');
    await waitForBoot(page);
    await shoot(page, dir, label);
  }
  await page.close();
}

// The page's money form, worked out here with the platform's own Indian
// grouping: ₹1,05,000.00 and −₹5,000.00.
export const inr = (value) => {
  const n = Math.round(Number(value) * 100) / 100;
  const figure = Math.abs(n).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return (n < 0 ? '\u2212' : '') + '₹' + figure;
};

// The page's date form: 2026-04-05 -> 05-Apr-2026.
export const dmy = (iso) => {
  const [y, m, d] = String(iso).split('-');
  return `${d}-${['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][Number(m) - 1]}-${y}`;
};

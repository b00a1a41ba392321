// Vouchers posted through the API for the invoice designer's tests, and
// small readers of the drawn sheet.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { apiJson } from './harness.mjs';

const ref = 'New Ref';

// An intra-state sale without item lines (CGST + SGST) and an inter-state
// sale with two item lines (IGST).
export async function postInvoiceVouchers() {
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const { data: items } = await apiJson('GET', '/api/items');
  const id = (name) => ledgers.find((l) => l.name === name).id;
  const local = await apiJson('POST', '/api/vouchers', {
    voucher_type: 'Sales', voucher_number: 'S-LOCAL-1', date: '2026-05-02', party_ledger_id: id('Dhanvek Stores Delhi'),
    is_invoice: true, total_amount: 11800,
    entries: [
      { ledger_id: id('Dhanvek Stores Delhi'), amount: 11800, is_debit: true, bill_ref_type: ref },
      { ledger_id: id('Sales Account (18% GST)'), amount: 10000, is_debit: false, bill_ref_type: ref },
      { ledger_id: id('CGST'), amount: 900, is_debit: false, bill_ref_type: ref },
      { ledger_id: id('SGST'), amount: 900, is_debit: false, bill_ref_type: ref },
    ],
    inventory: [],
  });
  const [rice, led] = items;
  const inter = await apiJson('POST', '/api/vouchers', {
    voucher_type: 'Sales', voucher_number: 'S-INTER-2', date: '2026-05-09', party_ledger_id: id('Torvane India Limited'),
    is_invoice: true, total_amount: 3186,
    entries: [
      { ledger_id: id('Torvane India Limited'), amount: 3186, is_debit: true, bill_ref_type: ref },
      { ledger_id: id('Sales Account (18% GST)'), amount: 2700, is_debit: false, bill_ref_type: ref },
      { ledger_id: id('IGST'), amount: 486, is_debit: false, bill_ref_type: ref },
    ],
    inventory: [
      { stock_item_id: rice.id, quantity: 2, rate: 600, amount: 1200, discount_pct: 0, gst_rate: 18 },
      { stock_item_id: led.id, quantity: 10, rate: 0, amount: 1500, discount_pct: 0, gst_rate: 18 },
    ],
  });
  if (local.status !== 200 || inter.status !== 200) throw new Error('fixture vouchers refused: ' + JSON.stringify([local, inter]));
  return { localId: local.data.id, interId: inter.data.id, rice: rice.name, led: led.name };
}

// Opens the designer on voucher `id` through the registers' entry point.
export async function printVoucher(page, id) {
  await page.evaluate((v) => printSpecificVoucher(v), id);
  await page.waitForFunction((v) => selectedVoucherForPrint && selectedVoucherForPrint.id === v &&
    document.querySelector('#invoice-preview-container .invoice-sheet'), id);
}

// The totals box as [label, figure] pairs, and the item rows' texts.
export function readSheet(page) {
  return page.evaluate(() => {
    const paper = document.getElementById('invoice-preview-container');
    const figures = [...paper.querySelectorAll('[class^="calc-"]')]
      .filter((n) => !n.classList.contains('calc-words-val'))
      .map((n) => [n.previousElementSibling ? n.previousElementSibling.textContent : n.parentElement.firstChild.textContent, n.textContent]);
    const rows = [...paper.querySelectorAll('.invoice-item-row')].map((r) =>
      [...r.querySelectorAll('.editable-text')].map((c) => c.textContent));
    const words = paper.querySelector('.calc-words-val');
    return { figures, rows, words: words ? words.textContent : null, text: paper.innerText };
  });
}

// The printed tax table (per rate, or per HSN code and rate) once the
// voucher's supplies have come from the server: its head and its rows.
export async function readTaxTable(page) {
  await page.waitForFunction(() => document.querySelector('#invoice-preview-container .invoice-tax-table'));
  return page.evaluate(() => {
    const table = document.querySelector('#invoice-preview-container .invoice-tax-table');
    return {
      head: [...table.querySelectorAll('th')].map((c) => c.textContent),
      rows: [...table.querySelectorAll('tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)),
    };
  });
}

// zbarimg's reading of the first QR code on the sheet, or null.
export async function decodeSheetQr(page) {
  const png = await page.locator('#invoice-preview-container .invoice-qr-wrap-svg svg').first().screenshot();
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-sheet-qr-'));
  try {
    const file = join(dir, 'qr.png');
    writeFileSync(file, png);
    return execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', file]).toString('utf8');
  } catch (e) {
    if (e.code === 'ENOENT') throw new Error('zbarimg is not installed: run scripts/install-deps.sh');
    return null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

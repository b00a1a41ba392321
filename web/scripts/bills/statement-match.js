// The statement matcher: reads a bank statement CSV in the browser, pairs
// its rows one to one with the bank ledger's unreconciled entries by amount
// (and by side where the statement tells it), and applies the pairs as one
// batch.

let matchedReconcileBatch = [];
let matchedReconcileLedgerId = null;

const CSV_MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

// A statement or SMS date to YYYY-MM-DD; text of no known shape comes back
// unchanged (see isIsoCalendarDate).
function normalizeCsvDate(text) {
  const raw = text == null ? '' : String(text);
  if (raw === '') return localTodayIso();
  const parts = raw.split(/[/.-]/);
  if (parts.length !== 3) return raw;
  const month = (part) => {
    const index = CSV_MONTHS.indexOf(part.toLowerCase());
    return index >= 0 ? String(index + 1).padStart(2, '0') : part;
  };
  if (parts[0].length === 4) {
    return parts[0] + '-' + month(parts[1]).padStart(2, '0') + '-' + parts[2].padStart(2, '0');
  }
  return parts[2].padStart(4, '20') + '-' + month(parts[1]).padStart(2, '0') + '-' + parts[0].padStart(2, '0');
}

// True for a real calendar date written YYYY-MM-DD.
function isIsoCalendarDate(text) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text));
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

// Fields of one CSV line: commas inside double quotes do not split, the
// quotes themselves are dropped, each field is trimmed.
function splitCsvFields(line) {
  const fields = [];
  let current = '';
  let quoted = false;
  for (const ch of line) {
    if (ch === '"') quoted = !quoted;
    else if (ch === ',' && !quoted) {
      fields.push(current.trim());
      current = '';
    } else current += ch;
  }
  fields.push(current.trim());
  return fields;
}

const STATEMENT_COLUMN_WORDS = {
  date: ['date', 'dt'],
  debit: ['debit', 'dr', 'withdrawal'],
  credit: ['credit', 'cr', 'deposit'],
  amount: ['amount', 'amt'],
  description: ['description', 'narration', 'particulars', 'remarks', 'details'],
  balance: ['balance', 'bal'],
};

// A header name holds a word when one of its words (letters and digits) is
// that word or its plural: "Description" holds no "cr", "Withdrawals" holds
// "withdrawal".
function headerHasWord(name, words) {
  const tokens = name.split(/[^\p{L}\p{N}]+/u).filter(Boolean);
  return tokens.some((token) => words.some((word) => token === word || token === word + 's'));
}

// Column positions (or -1) of date, debit, credit and amount.
function findStatementColumns(headerLine) {
  const names = splitCsvFields(headerLine).map((name) => name.replace(/["\r]/g, '').trim().toLowerCase());
  const find = (words) => names.findIndex((name) => headerHasWord(name, words));
  const columns = {
    date: find(STATEMENT_COLUMN_WORDS.date),
    debit: find(STATEMENT_COLUMN_WORDS.debit),
    credit: find(STATEMENT_COLUMN_WORDS.credit),
    amount: find(STATEMENT_COLUMN_WORDS.amount),
    description: find(STATEMENT_COLUMN_WORDS.description),
    balance: find(STATEMENT_COLUMN_WORDS.balance),
  };
  // "Withdrawal Amt." is the debit column, not a signed amount column.
  if (columns.amount >= 0 && (columns.amount === columns.debit || columns.amount === columns.credit)) columns.amount = -1;
  if (columns.date < 0) columns.date = 0;
  if (columns.amount < 0 && columns.debit < 0 && columns.credit < 0) columns.amount = names.length > 3 ? 3 : 1;
  return columns;
}

function statementNumber(text) {
  const value = parseFloat(String(text == null ? '' : text).replace(/[^0-9.-]/g, ''));
  return Number.isFinite(value) ? value : 0;
}

function toPaise(amount) {
  return Math.round(Math.abs(Number(amount) || 0) * 100);
}

// Statement rows of a CSV text: date (YYYY-MM-DD when readable), the date
// text as written, the amount's magnitude and, where the statement tells
// it, the side: 'withdrawal' or 'deposit'.
function parseBankStatement(text) {
  const lines = String(text).split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');
  if (lines.length < 2) throw new Error('CSV file is empty or has only header');
  const columns = findStatementColumns(lines[0]);
  // The side is told only by two separate columns ("Dr/Cr" alone is one).
  const bothSides = columns.debit >= 0 && columns.credit >= 0 && columns.debit !== columns.credit;
  const parsed = lines.slice(1).map((line) => {
    const fields = splitCsvFields(line);
    const field = (index) => (index >= 0 && index < fields.length ? fields[index] : '');
    const dateText = field(columns.date).replace(/["']/g, '').trim();
    let amount;
    let side = null;
    let signed = false;
    if (columns.amount >= 0 && field(columns.amount) !== '') {
      amount = statementNumber(field(columns.amount));
      signed = true;
    } else {
      const debit = statementNumber(field(columns.debit));
      const credit = statementNumber(field(columns.credit));
      amount = Math.max(debit, credit);
      if (bothSides && debit !== credit) side = debit > credit ? 'withdrawal' : 'deposit';
    }
    const balanceText = field(columns.balance);
    return { dateText, amount, side, signed, description: field(columns.description),
      balance: balanceText === '' ? null : statementNumber(balanceText) };
  });
  // An amount column tells the side only when the statement writes
  // withdrawals as negative figures somewhere in it.
  const signedColumn = parsed.some((row) => row.signed && row.amount < 0);
  return parsed.filter((row) => row.amount !== 0).map((row) => {
    const date = normalizeCsvDate(row.dateText);
    let side = row.side;
    if (row.signed) side = signedColumn ? (row.amount < 0 ? 'withdrawal' : 'deposit') : null;
    return { date, dateText: row.dateText, readable: isIsoCalendarDate(date), amount: Math.abs(row.amount), side,
      description: row.description, balance: row.balance };
  });
}

// The statement's closing balance: the balance column of its last row that
// has one; null when the statement carries no balance.
function statementClosingBalance(text) {
  const lines = String(text).split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');
  if (lines.length < 2) return null;
  const column = findStatementColumns(lines[0]).balance;
  if (column < 0) return null;
  for (let i = lines.length - 1; i > 0; i--) {
    const value = splitCsvFields(lines[i])[column];
    if (value != null && value !== '') return statementNumber(value);
  }
  return null;
}

// The statement against the books once the pairs are applied: the bank's
// balance by the books (their balance, less what the bank has still not
// cleared), the statement's closing, and the statement rows no book entry
// explains. Money in paise throughout.
function statementComparison(rows, pairs, report, closing) {
  const paired = new Set(pairs.map((p) => p.entry.id));
  let bankByBooks = Math.round(Number(report.balance_as_per_company_books) * 100);
  for (const entry of unreconciledEntries(report)) {
    if (paired.has(entry.id)) continue;
    bankByBooks += (entry.is_debit ? -1 : 1) * toPaise(entry.amount);
  }
  const pairedRows = new Set(pairs.map((p) => p.row));
  const unmatched = rows.filter((row) => row.readable && !pairedRows.has(row));
  let explained = 0;
  let sideless = 0;
  for (const row of unmatched) {
    if (row.side === 'deposit') explained += toPaise(row.amount);
    else if (row.side === 'withdrawal') explained -= toPaise(row.amount);
    else sideless += 1;
  }
  return { bankByBooks, closing: closing == null ? null : Math.round(closing * 100), unmatched, explained, sideless };
}

function paiseText(paise) {
  return moneyText(paise / 100);
}

function showStatementComparison(cmp) {
  const box = byId('brs-statement-balance');
  if (!box) return;
  const parts = [];
  if (cmp.closing === null) {
    parts.push('The statement gives no closing balance.');
  } else {
    const difference = cmp.closing - cmp.bankByBooks;
    parts.push('Statement closing balance ' + paiseText(cmp.closing) + ' · by the books ' + paiseText(cmp.bankByBooks)
      + ' · difference ' + paiseText(difference) + '.');
    if (difference === 0) parts.push('The statement and the books agree.');
    else if (cmp.sideless === 0 && difference === cmp.explained) {
      parts.push('Explained by the ' + cmp.unmatched.length + ' statement row(s) not in the books: enter or explain them.');
    } else {
      parts.push('The ' + cmp.unmatched.length + ' statement row(s) not in the books explain ' + paiseText(cmp.explained)
        + '; ' + paiseText(difference - cmp.explained) + ' is not explained by them.');
    }
  }
  if (cmp.closing === null && cmp.unmatched.length > 0) {
    parts.push(cmp.unmatched.length + ' statement row(s) are not in the books: enter or explain them.');
  }
  box.textContent = parts.join(' ');
  box.hidden = false;
}

// A withdrawal is a credit to the bank ledger, a deposit a debit.
function sideFits(row, entry) {
  if (row.side === 'withdrawal') return entry.is_debit === false;
  if (row.side === 'deposit') return entry.is_debit === true;
  return true;
}

// One-to-one pairing in file order: each readable row takes the first
// unpaired entry within one paisa of its amount, on its side.
function matchStatementRows(rows, candidates) {
  const taken = new Set();
  const pairs = [];
  for (const row of rows) {
    if (!row.readable) continue;
    const paise = toPaise(row.amount);
    const index = candidates.findIndex((entry, i) =>
      !taken.has(i) && Math.abs(toPaise(entry.amount) - paise) < 2 && sideFits(row, entry));
    if (index < 0) continue;
    taken.add(index);
    pairs.push({ row, entry: candidates[index] });
  }
  return pairs;
}

function pickBankCsvFile() {
  const input = byId('brs-csv-input');
  if (input) input.click();
}

let brsDropZoneReady = false;

function setupBrsDropZone() {
  const zone = byId('brs-drop-zone');
  if (!zone || brsDropZoneReady) return;
  brsDropZoneReady = true;
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) readBankStatementFile(file);
  });
  zone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      pickBankCsvFile();
    }
  });
}

function setApplyButton(enabled, label) {
  const button = byId('btn-execute-brs-reconcile');
  if (!button) return;
  button.disabled = !enabled;
  button.textContent = label;
}

function openBrsUploadModal() {
  setupBrsDropZone();
  matchedReconcileBatch = [];
  matchedReconcileLedgerId = null;
  const input = byId('brs-csv-input');
  if (input) input.value = '';
  const summary = byId('brs-match-summary');
  if (summary) summary.hidden = true;
  const balance = byId('brs-statement-balance');
  if (balance) balance.hidden = true;
  setApplyButton(false, '✅ Apply Batch Reconciliation');
  setText('brs-drop-text', 'Click or Drag & Drop Bank Statement CSV');
  openModal('brs-upload-modal');
}

function onBankCsvSelected(input) {
  const file = input && input.files && input.files[0];
  if (file) readBankStatementFile(file);
}

async function readBankStatementFile(file) {
  setText('brs-drop-text', 'Parsing ' + file.name + '...');
  matchedReconcileBatch = [];
  matchedReconcileLedgerId = null;
  setApplyButton(false, '✅ Apply Batch Reconciliation');
  try {
    const text = await file.text();
    const rows = parseBankStatement(text);
    const ledgerId = selectedBankLedgerId();
    if (ledgerId === null) throw new Error('This company has no bank ledger');
    const report = await fetchBrsReport(ledgerId);
    if (!report) throw new Error('Failed to fetch uncleared book entries');
    const pairs = matchStatementRows(rows, unreconciledEntries(report));
    matchedReconcileBatch = pairs.map(({ row, entry }) => ({ entry_id: entry.id, bank_date: row.date }));
    matchedReconcileLedgerId = ledgerId;
    showMatchPreview(rows, pairs);
    showStatementComparison(statementComparison(rows, pairs, report, statementClosingBalance(text)));
    setText('brs-drop-text', 'Loaded ' + file.name);
  } catch (e) {
    showToast('Failed to parse bank statement: ' + (e && e.message ? e.message : e), 'error');
  }
}

function showMatchPreview(rows, pairs) {
  const unreadable = rows.filter((row) => !row.readable);
  setText('brs-parsed-count', rows.length);
  setText('brs-matched-count', pairs.length);
  const note = byId('brs-unreadable-note');
  if (note) {
    note.hidden = unreadable.length === 0;
    note.textContent = unreadable.length === 0 ? ''
      : unreadable.length + ' statement row(s) with an unreadable date were left out of the batch.';
  }
  const pairedRows = new Map(pairs.map((pair) => [pair.row, pair.entry]));
  const preview = [];
  if (pairs.length === 0) {
    preview.push(noticeRow(5, 'No matching transactions found with current uncleared vouchers.', { color: '#DC2626' }));
  }
  for (const row of rows) {
    const entry = pairedRows.get(row);
    if (entry) {
      preview.push(tableRow([
        tableCell(entry.voucher_number, { bold: true }),
        dateCell(entry.date),
        dateCell(row.date, { bold: true, style: { color: '#10B981' } }),
        amountCell(row.amount, { bold: true }),
        tableCell(badge('Matched ✓', 'primary')),
      ]));
    } else if (row.readable) {
      // A statement row with no book entry: to enter, or to explain.
      const side = row.side === 'withdrawal' ? 'withdrawal' : row.side === 'deposit' ? 'deposit' : 'side not given';
      preview.push(tableRow([
        tableCell(row.description || '-'),
        tableCell('-'),
        dateCell(row.date, { bold: true }),
        amountCell(row.amount, { bold: true }),
        tableCell(badge('Not in the books: ' + side + ' ✗', 'danger')),
      ], 'brs-unmatched-row'));
    } else if (!row.readable) {
      preview.push(tableRow([
        tableCell('-'),
        tableCell('-'),
        tableCell(row.dateText, { bold: true, style: { color: '#DC2626' } }),
        amountCell(row.amount, { bold: true }),
        tableCell(badge('Unreadable date ✗', 'danger')),
      ], 'brs-unreadable-row'));
    }
  }
  fillTableBody('brs-match-table-body', preview);
  const summary = byId('brs-match-summary');
  if (summary) summary.hidden = false;
  if (pairs.length > 0) setApplyButton(true, '✅ Apply Batch Reconciliation (' + pairs.length + ' Entries)');
}

async function executeBankCsvAutoMatch() {
  if (matchedReconcileBatch.length === 0) {
    showToast('No matched entries to reconcile', 'error');
    return;
  }
  setApplyButton(false, '⏳ Applying batch reconciliation...');
  try {
    // The entries are read again: one reconciled since the file was read
    // (here or on another screen) keeps the date it was given.
    const report = await fetchBrsReport(matchedReconcileLedgerId);
    if (!report) throw new Error('Failed to fetch uncleared book entries');
    const open = new Set(unreconciledEntries(report).map((entry) => entry.id));
    const fresh = matchedReconcileBatch.filter((pair) => open.has(pair.entry_id));
    const stale = matchedReconcileBatch.length - fresh.length;
    if (fresh.length === 0) {
      matchedReconcileBatch = [];
      showToast('Nothing to apply: all ' + stale + ' matched entries were reconciled meanwhile', 'error');
      setApplyButton(false, '✅ Apply Batch Reconciliation');
      await loadBrsData();
      return;
    }
    let reply;
    try {
      reply = await apiPost('/api/bank/reconcile-batch', { items: fresh });
    } catch (e) {
      throw isFailedReply(e) ? new Error(e.text || 'Batch reconcile failed') : e;
    }
    const count = reply && typeof reply.reconciled_count === 'number' ? reply.reconciled_count : fresh.length;
    showToast('Successfully reconciled ' + count + ' bank entry(s)!');
    if (stale > 0) {
      showToast(stale + ' pair(s) left out: the entry was reconciled meanwhile', 'info');
    }
    matchedReconcileBatch = [];
    closeModal('brs-upload-modal');
    await loadBrsData();
  } catch (e) {
    showToast('Batch Reconciliation Failed: ' + (e && e.message ? e.message : e), 'error');
    setApplyButton(true, 'Retry Batch Reconciliation');
  }
}

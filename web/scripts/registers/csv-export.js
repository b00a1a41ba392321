// The page's one CSV writer: UTF-8 with a byte-order mark, every field in
// double quotes, CR LF between lines and none after the last. Amounts and
// dates go out as the plain figures and ISO dates the cells carry, so a
// spreadsheet reads them as numbers and dates.

function isActionHeader(text) {
  const lower = text.toLowerCase();
  return lower === 'action' || lower === 'actions' || text === '🖨️' || text === '⚙️';
}

const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

// A spreadsheet runs a cell that starts with = + - @ (or a tab or CR before
// one) as a formula; names from the books may be typed by anyone on the
// network, so such a cell gets a leading ' and is read as text. Plain
// numbers (-5000.00) stay numbers.
function csvSafeText(text) {
  const value = String(text);
  if (/^[=+\-@\t\r]/.test(value) && !PLAIN_NUMBER.test(value)) return "'" + value;
  return value;
}

function csvField(text) {
  return '"' + csvSafeText(text).replace(/"/g, '""') + '"';
}

function collapseCellText(text) {
  return String(text).replace(/\r\n|\r|\n/g, ' ').replace(/\s+/g, ' ').trim();
}

// The text a body cell exports: its value when it holds a field, else its
// text without buttons, scripts and styles.
function csvCellText(cell) {
  if (cell.dataset && cell.dataset.csv !== undefined) return cell.dataset.csv;
  const copy = cell.cloneNode(true);
  copy.querySelectorAll('button, .btn, script, style').forEach((node) => node.remove());
  if (copy.querySelector('input, select')) {
    const original = [...cell.querySelectorAll('input, select')].find((field) => !field.closest('button, .btn'));
    if (original) return collapseCellText(original.value);
  }
  return collapseCellText(copy.textContent);
}

// The lines of one table: the header (without action columns) and every
// body row that is not a notice spanning the table.
function tableCsvLines(table) {
  const headerCells = table.tHead ? [...table.tHead.rows].flatMap((row) => [...row.cells]) : [];
  const skipped = new Set();
  const header = [];
  headerCells.forEach((cell, index) => {
    const text = cell.innerText.trim();
    if (isActionHeader(text)) skipped.add(index);
    else header.push(csvField(text));
  });
  const lines = [];
  if (header.length > 0) lines.push(header.join(','));
  let dataRows = 0;
  for (const body of table.tBodies) {
    for (const row of tableBodyRows(body)) {
      if (row.cells.length === 1 && row.cells[0].colSpan > 1) continue;
      const fields = [...row.cells].filter((_, index) => !skipped.has(index)).map((cell) => csvField(csvCellText(cell)));
      if (fields.length === 0) continue;
      lines.push(fields.join(','));
      dataRows++;
    }
  }
  return { lines, dataRows };
}

// The table named by id: the element itself or the table around it.
function tableForCsv(id) {
  const element = byId(id);
  if (!element) {
    showToast('No table found to export', 'error');
    return null;
  }
  const table = element.tagName === 'TABLE' ? element : element.closest('table');
  if (!table) showToast('No parent table found', 'error');
  return table;
}

function downloadCsv(lines, fileName) {
  const name = fileName || 'Export_Clean.csv';
  const blob = new Blob(['\uFEFF' + lines.join('\r\n')], { type: 'text/csv;charset=utf-8;' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  // Not put in the document: its click would bubble to the page's own
  // handlers (a menu entry's click is still on its way up).
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
  showToast('Exported ' + name + ' successfully!');
}

function exportTableToCsv(tbodyOrTableId, fileName) {
  try {
    const table = tableForCsv(tbodyOrTableId);
    if (!table) return;
    const { lines } = tableCsvLines(table);
    if (lines.length < 2) {
      showToast('No data rows available to export', 'info');
      return;
    }
    downloadCsv(lines, fileName);
  } catch (e) {
    showToast('Failed to export CSV: ' + (e && e.message ? e.message : e), 'error');
  }
}

// A statement of two tables: each under a heading line of its own, one
// after the other.
function exportTablesToCsv(parts, fileName) {
  try {
    const lines = [];
    let dataRows = 0;
    for (const { heading, tableId } of parts) {
      const table = tableForCsv(tableId);
      if (!table) return;
      const part = tableCsvLines(table);
      lines.push(csvField(heading), ...part.lines);
      dataRows += part.dataRows;
    }
    if (dataRows === 0) {
      showToast('No data rows available to export', 'info');
      return;
    }
    downloadCsv(lines, fileName);
  } catch (e) {
    showToast('Failed to export CSV: ' + (e && e.message ? e.message : e), 'error');
  }
}

const REPORT_CSV_EXPORTS = {
  daybook: ['daybook-table-body', 'DayBook_Report.csv'],
  trialbalance: ['tb-table-body', 'Trial_Balance.csv'],
  ledgers: ['ledgers-table-body', 'Ledger_Accounts.csv'],
  items: ['items-table-body', 'Stock_Items.csv'],
  stocksummary: ['stock-table-body', 'Stock_Summary.csv'],
  outstandings: ['outstandings-table-body', 'Outstanding_Receivables.csv'],
  audittrail: ['audit-table-body', 'MCA_Audit_Trail.csv'],
  brs: ['brs-table-body', 'BRS_Statement.csv'],
  godowns: ['godowns-table-body', 'Godowns_Inventory.csv'],
  ratioanalysis: ['ratio-details-body', 'Ratio_Analysis.csv'],
  cashflow: ['cf-table-body', 'Cash_Flow.csv'],
  ageing: ['ageing-table-body', 'Ageing_Analysis.csv'],
};

const REPORT_CSV_TWO_TABLES = {
  pnl: [[{ heading: 'Expenses (Trading & P&L)', tableId: 'pnl-exp-body' },
    { heading: 'Incomes (Trading & P&L)', tableId: 'pnl-inc-body' }], 'Profit_and_Loss.csv'],
  balancesheet: [[{ heading: 'Liabilities', tableId: 'bs-liab-body' },
    { heading: 'Assets', tableId: 'bs-asset-body' }], 'Balance_Sheet.csv'],
};

async function exportReportToCsv() {
  const view = storageGet('zelvora_active_view', null) || 'daybook';
  if (REPORT_CSV_TWO_TABLES[view]) {
    const [parts, fileName] = REPORT_CSV_TWO_TABLES[view];
    exportTablesToCsv(parts, fileName);
    return;
  }
  const [id, fileName] = REPORT_CSV_EXPORTS[view] || ['daybook-table-body', 'DayBook_Ledger_Export.csv'];
  // A screen without a table of its own exports the day book, whose rows
  // are read first when no screen has needed them yet.
  if (id === 'daybook-table-body') await ensureDayBookRows();
  exportTableToCsv(id, fileName);
}

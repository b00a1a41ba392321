// The dashboard's period, basis, tile choice, saved view and inspection.

// The period the user applied; until then the company's financial year.
let appliedReportPeriod = null;

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

// The financial year from the company's own start date: a year less a
// day; none while the company (or its start) is not known, and the server
// then reports its own year.
function companyYearPeriod() {
  const start = currentCompany && ISO_DATE.test(String(currentCompany.financial_year_from || ''))
    ? currentCompany.financial_year_from : null;
  if (!start) return null;
  const [y, m, d] = start.split('-').map(Number);
  return { from: start, to: localTodayIso(new Date(y + 1, m - 1, d - 1)) };
}

function dashboardPeriod() {
  return appliedReportPeriod || companyYearPeriod();
}

function periodQuery(path, period) {
  if (!period) return path;
  const separator = path.includes('?') ? '&' : '?';
  return path + separator + 'from=' + encodeURIComponent(period.from) + '&to=' + encodeURIComponent(period.to);
}

// The day book follows a period only once one is applied; before that it
// lists every voucher, as it always has.
function dayBookPath(path) {
  return periodQuery(path, appliedReportPeriod);
}

// A report screen's request for the period in force (the one applied with
// F2, else the company's year), and the period shown in its header:
// "01-Apr-2026 to 31-Mar-2027", or "As at 31-Mar-2027" for the screens of
// balances at a day.
const REPORT_PERIOD_SCREENS = {
  trialbalance: 'range', pnl: 'range', balancesheet: 'as-at', stocksummary: 'range', ratioanalysis: 'as-at',
  cashflow: 'range', outstandings: 'as-at', ageing: 'as-at',
};

function reportPath(path, view) {
  const period = dashboardPeriod();
  const label = byId('report-period-' + view);
  if (label) {
    label.textContent = !period ? ''
      : REPORT_PERIOD_SCREENS[view] === 'as-at' ? '📅 As at ' + formatDate(period.to)
        : '📅 ' + formatDate(period.from) + ' to ' + formatDate(period.to);
  }
  return periodQuery(path, period);
}

// After F2: the report screen on show is read again for the new period.
async function reloadReportScreen() {
  const active = Object.keys(REPORT_PERIOD_SCREENS).find((view) => {
    const element = byId('view-' + view);
    return element && element.style.display === 'flex';
  });
  if (!active) return;
  const loader = VIEW_LOADERS[active] && VIEW_LOADERS[active][0];
  if (loader) await loader();
}

function showDashboardPeriod(period) {
  if (!period) return;  // the server's own year: its reply names it
  const range = formatDate(period.from) + ' to ' + formatDate(period.to);
  setText('dash-period-badge', '📅 ' + range);
  setText('dash-sales-sub', range + ' (Monthly Net Sales)');
  setText('dash-purchase-sub', range + ' (Procurement Trend)');
}

function openPeriodModal() {
  const period = dashboardPeriod() || { from: '', to: '' };
  byId('filter-period-from').value = period.from;
  byId('filter-period-to').value = period.to;
  openModal('period-modal');
}

async function applyDashboardPeriod() {
  const from = byId('filter-period-from').value;
  const to = byId('filter-period-to').value;
  if (!ISO_DATE.test(from) || !ISO_DATE.test(to)) {
    showToast('Enter both dates of the period.', 'error');
    return;
  }
  if (from > to) {
    showToast('The From Date is after the To Date.', 'error');
    return;
  }
  appliedReportPeriod = { from, to };
  closeModal('period-modal');
  showToast('📅 Filter applied for Period: ' + from + ' to ' + to);
  await refreshDayBook();
  await loadDashboardView();
  await reloadReportScreen();
}

function storedAccountingBasis() {
  return storageGet('zelvora_accounting_basis', 'accrual') === 'cash' ? 'cash' : 'accrual';
}

function showAccountingBasis() {
  setText('dash-basis-label', 'Basis: ' + (storedAccountingBasis() === 'cash' ? 'Cash' : 'Accrual'));
}

// A display preference only: the report has one basis, so the figures do
// not change with it (the button says so).
function toggleAccountingBasis() {
  const basis = storedAccountingBasis() === 'cash' ? 'accrual' : 'cash';
  storageSet('zelvora_accounting_basis', basis);
  showAccountingBasis();
  showToast('⚖️ Accounting Basis switched to: ' + basis.toUpperCase());
  loadDashboardView();
}

function storedTileChoice() {
  try {
    const value = JSON.parse(storageGet('zelvora_dash_tiles', '{}'));
    return value && typeof value === 'object' ? value : {};
  } catch (e) {
    return {};
  }
}

function applyDashboardTileVisibility() {
  const choice = storedTileChoice();
  for (const id of DASHBOARD_TILES) {
    const tile = byId(id);
    if (tile) tile.style.display = choice[id] === false ? 'none' : '';
  }
  showAccountingBasis();
}

function openDashboardConfig() {
  const choice = storedTileChoice();
  for (const id of DASHBOARD_TILES) byId('cfg-' + id).checked = choice[id] !== false;
  byId('modal-dashboard-config').classList.add('open');
}

function closeDashboardConfig() {
  byId('modal-dashboard-config').classList.remove('open');
}

function saveDashboardTiles() {
  const choice = {};
  for (const id of DASHBOARD_TILES) choice[id] = byId('cfg-' + id).checked;
  storageSet('zelvora_dash_tiles', JSON.stringify(choice));
  applyDashboardTileVisibility();
  closeDashboardConfig();
  showToast('Dashboard layout saved!');
}

function resetDashboardTiles() {
  try {
    localStorage.removeItem('zelvora_dash_tiles');
  } catch (e) {
    // Without storage every tile shows anyway.
  }
  for (const id of DASHBOARD_TILES) byId('cfg-' + id).checked = true;
  applyDashboardTileVisibility();
  closeDashboardConfig();
  showToast('All 10 dashboard tiles restored!');
}

const SAVED_VIEW_SWITCHES = ['pnl', 'cash', 'receivables', 'payables', 'sales', 'inventory', 'ratios', 'gst'];

function saveDashboardView() {
  const record = { basis: storedAccountingBasis(), savedAt: new Date().toISOString() };
  for (const name of SAVED_VIEW_SWITCHES) {
    const box = byId('tile-toggle-' + name);
    record[name] = box ? box.checked : true;
  }
  storageSet('zelvora_dashboard_saved_view', JSON.stringify(record));
  showToast('💾 Dashboard View & Tile Configuration saved to Local Storage!');
}

function inspectionCell(text, className, color) {
  const cell = document.createElement('td');
  if (className) cell.className = className;
  if (color) cell.style.color = color;
  cell.textContent = text;
  return cell;
}

// The first ten ledgers of the period's trial balance with their debit and
// credit figures.
async function expandDashboardTile() {
  setText('expand-tile-title', '🔍 Profit & Loss & Working Capital Focus');
  const body = byId('expand-tile-body');
  const panel = document.createElement('div');
  panel.className = 'inspect-panel';
  const heading = document.createElement('div');
  heading.className = 'inspect-heading';
  heading.textContent = 'Detailed Transactional Ledger Breakdown';
  const line = document.createElement('p');
  line.className = 'inspect-line';
  const period = dashboardPeriod();
  line.textContent = 'All revenues and expenses mapped against standard 28 double-entry accounts. Debit and credit as in the trial balance'
    + (period ? ' for ' + formatDate(period.from) + ' to ' + formatDate(period.to) : '') + '.';
  panel.append(heading, line);
  body.replaceChildren(panel);
  openModal('expand-tile-modal');

  let report;
  try {
    report = await apiGet(periodQuery('/api/reports/trial-balance', period));
  } catch (e) {
    const failed = document.createElement('p');
    failed.className = 'inspect-line';
    failed.textContent = 'The trial balance could not be read: ' + e.message;
    panel.appendChild(failed);
    return;
  }
  const table = document.createElement('table');
  table.className = 'data-table';
  const head = document.createElement('tr');
  for (const title of ['Account Name', 'Group', 'Debit Legs', 'Credit Legs']) {
    const th = document.createElement('th');
    th.textContent = title;
    if (title.endsWith('Legs')) th.className = 'text-right';
    head.appendChild(th);
  }
  const thead = document.createElement('thead');
  thead.appendChild(head);
  const tbody = document.createElement('tbody');
  for (const row of ((report && report.rows) || []).slice(0, 10)) {
    const tr = document.createElement('tr');
    const name = inspectionCell(row.ledger_name == null ? '' : String(row.ledger_name));
    name.style.fontWeight = '700';
    tr.append(name,
      inspectionCell(row.group_name ? String(row.group_name) : 'Primary', '', '#64748B'),
      inspectionCell(formatDashboardMoney(row.debit), 'text-right', DASH_GREEN),
      inspectionCell(formatDashboardMoney(row.credit), 'text-right', DASH_RED));
    tbody.appendChild(tr);
  }
  table.append(thead, tbody);
  panel.appendChild(table);
}

// The dashboard view: ten tiles filled from one dashboard report of the
// period in force.
const DASHBOARD_TILES = [
  'tile-sales-trend', 'tile-purchase-trend', 'tile-cash-flow', 'tile-trading', 'tile-assets-liab',
  'tile-receivables-payables', 'tile-cash-bank', 'tile-top-ledgers', 'tile-ratios', 'tile-inventory',
];
const DASH_GREEN = '#10B981';
const DASH_RED = '#EF4444';
const DASH_BLUE = '#2563EB';

// Money without its sign, Indian grouping, two decimals.
function formatDashboardMoney(value) {
  return formatIndianAmount(value);
}

// Gross or net profit: the figure, then "(Profit)" or "(Loss)" in colour.
function setProfitOrLoss(id, value) {
  const node = byId(id);
  if (!node) return;
  const amount = Number(value) || 0;
  const suffix = document.createElement('span');
  suffix.textContent = amount < 0 ? ' (Loss)' : ' (Profit)';
  suffix.style.color = amount < 0 ? DASH_RED : DASH_GREEN;
  node.replaceChildren(document.createTextNode(formatMoney(amount)), suffix);
}

function setColoured(id, text, color) {
  const node = byId(id);
  if (!node) return;
  node.textContent = text;
  node.style.color = color || '';
}

function dashboardListRow(name, group, amountText, amountColor, badgeText, badgeColor, badgeClass) {
  const row = document.createElement('div');
  row.className = 'dash-list-row';
  const who = document.createElement('span');
  const strong = document.createElement('span');
  strong.className = 'dash-list-name';
  strong.textContent = name == null ? '' : String(name);
  const small = document.createElement('small');
  small.className = 'dash-list-group';
  small.textContent = ' (' + (group == null ? '' : String(group)) + ')';
  who.append(strong, small);
  const figure = document.createElement('span');
  figure.className = 'dash-list-figure';
  const amount = document.createElement('span');
  amount.textContent = amountText;
  if (amountColor) amount.style.color = amountColor;
  const badge = document.createElement('b');
  badge.className = badgeClass;
  badge.textContent = badgeText;
  badge.style.color = badgeColor;
  figure.append(amount, badge);
  row.append(who, figure);
  return row;
}

function fillDashboardList(id, rows, emptyText, rowOf) {
  const list = byId(id);
  if (!list) return;
  if (!Array.isArray(rows) || rows.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'dash-list-empty';
    empty.textContent = emptyText;
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(...rows.map(rowOf));
}

function isOverdrawnAccount(account) {
  return account.is_debit === false || String(account.group_name || '').includes('Bank OD');
}

function fillCashTile(cash) {
  const inflow = Number(cash.inflow) || 0;
  const outflow = Number(cash.outflow) || 0;
  const net = Number(cash.net_flow) || 0;
  setText('dt-inflow', formatDashboardMoney(inflow));
  setText('dt-outflow', formatDashboardMoney(outflow));
  setColoured('dt-netflow', formatMoney(net), net >= 0 ? DASH_GREEN : DASH_RED);
  // The bars share one scale: the larger flow fills its track.
  const largest = Math.max(Math.abs(inflow), Math.abs(outflow));
  const share = (v) => (largest > 0 ? (100 * Math.abs(v)) / largest : 0).toFixed(1) + '%';
  byId('bar-inflow').style.width = share(inflow);
  byId('bar-outflow').style.width = share(outflow);
}

function fillRatiosTile(ratios, assets) {
  const currentAssets = Number(assets.current_assets) || 0;
  if ((Number(assets.current_liabilities) || 0) <= 0) {
    const text = currentAssets > 0 ? 'Liquid (No Debt)' : '0.00 : 1';
    setText('dt-cr', text);
    setText('dt-qr', text);
  } else {
    setText('dt-cr', ratioText(ratios.current_ratio));
    setText('dt-qr', ratioText(ratios.quick_ratio));
  }
  const de = Number(ratios.debt_equity_ratio) || 0;
  setText('dt-de', de === 0 ? '0.00 (Debt Free)' : ratioText(de));
  const gp = Number(ratios.gp_ratio) || 0;
  setColoured('dt-gp-pct', gp.toFixed(2) + '%', gp >= 0 ? DASH_GREEN : DASH_RED);
  const days = Number(ratios.receivable_turnover_days) || 0;
  setText('dt-rec-days', (days > 0 ? Math.floor(days + 0.5) : 0) + ' Days');
}

function fillInventoryTile(inventory) {
  const count = Number(inventory.total_items_count) || 0;
  const quantity = Number(inventory.total_quantity) || 0;
  setText('dt-inv-val', formatDashboardMoney(inventory.closing_stock_value));
  setText('dt-inv-items', count + ' Items');
  setText('dt-inv-qty', quantity.toFixed(2));
  setText('dt-inv-status', count === 0 ? '(Service Entity / No Stock Items)' : quantity === 0 ? '(Zero Stock On Hand)' : '');
}

function sumOf(points, key) {
  return (Array.isArray(points) ? points : []).reduce((total, p) => total + (Number(p && p[key]) || 0), 0);
}

function fillDashboard(report) {
  const r = report || {};
  renderTrendChart('chart-sales-trend', r.sales_trend, DASH_BLUE, 'rgba(37, 99, 235, 0.15)');
  setText('dash-total-sales', formatDashboardMoney(sumOf(r.sales_trend, 'amount')));
  setText('dash-sales-count', String(sumOf(r.sales_trend, 'count')));
  renderTrendChart('chart-purchase-trend', r.purchase_trend, DASH_GREEN, 'rgba(16, 185, 129, 0.15)');
  setText('dash-total-purchases', formatDashboardMoney(sumOf(r.purchase_trend, 'amount')));
  setText('dash-purchase-count', String(sumOf(r.purchase_trend, 'count')));

  fillCashTile(r.cash_in_out || {});

  const trading = r.trading_details || {};
  setText('dt-sales-acc', formatDashboardMoney(trading.sales_accounts));
  setText('dt-purchase-acc', formatDashboardMoney(trading.purchase_accounts));
  setProfitOrLoss('dt-gp', trading.gross_profit_loss);
  setProfitOrLoss('dt-np', trading.net_profit_loss);

  const assets = r.assets_liabilities || {};
  setText('dt-cur-assets', formatDashboardMoney(assets.current_assets));
  setText('dt-cur-liab', formatDashboardMoney(assets.current_liabilities));
  setText('dt-working-cap', formatMoney(assets.working_capital));

  const open = r.receivables_payables || {};
  setText('dt-tot-rec', formatDashboardMoney(open.total_receivables));
  setText('dt-overdue-rec', formatDashboardMoney(open.overdue_receivables));
  setText('dt-tot-pay', formatDashboardMoney(open.total_payables));
  setText('dt-overdue-pay', formatDashboardMoney(open.overdue_payables));

  fillDashboardList('dash-cash-bank-list', r.cash_bank_accounts, 'No cash/bank ledgers found.', (a) => {
    const od = isOverdrawnAccount(a);
    return dashboardListRow(a.name, a.group_name, formatDashboardMoney(a.balance), od ? DASH_RED : DASH_BLUE,
      od ? 'Cr (OD)' : 'Dr', od ? DASH_RED : DASH_GREEN, 'dash-badge');
  });
  fillDashboardList('dash-top-ledgers-list', r.top_ledgers, 'No transaction balances yet.', (l) =>
    dashboardListRow(l.name, l.group_name, formatDashboardMoney(l.balance), '',
      l.is_debit ? 'Dr' : 'Cr', l.is_debit ? DASH_BLUE : '#059669', 'dash-badge dash-badge-small'));

  fillRatiosTile(r.accounting_ratios || {}, assets);
  fillInventoryTile(r.inventory_details || {});
}

async function loadDashboardView() {
  applyDashboardTileVisibility();
  if (currentCompany && currentCompany.name) setText('dash-comp-name', currentCompany.name);
  const period = dashboardPeriod();
  showDashboardPeriod(period);
  let report;
  try {
    report = await apiGet(periodQuery('/api/reports/dashboard', period));
  } catch (e) {
    console.error('Failed to load dashboard report', e);
    return;
  }
  if (!period && report && report.period) setText('dash-period-badge', '📅 ' + report.period);
  try {
    fillDashboard(report);
  } catch (e) {
    console.error('Error loading dashboard:', e);
  }
}

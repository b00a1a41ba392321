// Trial balance, profit and loss, balance sheet, ratio
// analysis and cash flow: one GET each, drawn as it arrives. A failed
// request or a reply without its members leaves the view as it was.

function isReportObject(data) {
  return data !== null && typeof data === 'object' && !Array.isArray(data);
}

async function loadTrialBalance() {
  let report;
  try {
    report = await apiGet(reportPath('/api/reports/trial-balance', 'trialbalance')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Trial balance load error:', e);
    return;
  }
  if (!isReportObject(report) || !Array.isArray(report.rows)) return;
  const side = (amount) => (numberOr0(amount) > 0 ? amountCell(amount)
    : tableCell('-', { className: 'text-right', csv: '' }));
  fillWindowedBody('tb-table-body', report.rows, (row) => tableRow([
    tableCell(row.group_name),
    tableCell(row.ledger_name, { bold: true }),
    side(row.debit),
    side(row.credit),
  ]));
  setText('tb-total-dr', moneyText(report.total_debit));
  setText('tb-total-cr', moneyText(report.total_credit));
}

async function loadPnL() {
  let report;
  try {
    report = await apiGet(reportPath('/api/reports/pnl', 'pnl')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Profit and loss load error:', e);
    return;
  }
  if (!isReportObject(report) || !('net_profit' in report)) return;
  fillTableBody('pnl-exp-body', [
    statementRow('Opening Stock', report.opening_stock),
    statementRow('Purchases', report.purchases),
    statementRow('Direct Expenses', report.direct_expenses),
    statementRow('Gross Profit c/o', report.gross_profit, { strong: true }),
    statementRow('Indirect Expenses', report.indirect_expenses),
    statementRow('NET PROFIT', report.net_profit, { strong: true }),
  ]);
  fillTableBody('pnl-inc-body', [
    statementRow('Sales', report.sales),
    statementRow('Closing Stock', report.closing_stock),
    statementRow('Direct Incomes', report.direct_incomes),
    statementRow('Gross Profit b/f', report.gross_profit, { strong: true }),
    statementRow('Indirect Incomes', report.indirect_incomes),
  ]);
}

// The gap the server reports between the two sides goes on the lower side,
// so both totals agree; a gap of a paisa or less is rounding and not shown.
const BALANCE_SHEET_GAP_SHOWN_ABOVE = 0.01;

async function loadBalanceSheet() {
  let report;
  try {
    report = await apiGet(reportPath('/api/reports/balance-sheet', 'balancesheet')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Balance sheet load error:', e);
    return;
  }
  if (!isReportObject(report) || !('total_assets' in report) || !('total_liabilities' in report)) return;
  const diff = numberOr0(report.difference);
  let totalLiabilities = numberOr0(report.total_liabilities);
  let totalAssets = numberOr0(report.total_assets);
  const liabilities = [
    statementRow('Capital Account', report.capital_account),
    statementRow('Loans (Liability)', report.loans_liability),
    statementRow('Current Liabilities', report.current_liabilities),
    statementRow('Profit & Loss A/c (Net Profit)', report.profit_and_loss),
  ];
  const assets = [
    statementRow('Fixed Assets', report.fixed_assets),
    statementRow('Investments', report.investments),
    statementRow('Current Assets', report.current_assets),
  ];
  if (diff > BALANCE_SHEET_GAP_SHOWN_ABOVE) {
    const gapRow = statementRow('Diff. in Opening Balances', diff, { bold: true, valueStyle: { color: '#EF4444' } });
    gapRow.classList.add('statement-gap-row');
    if (totalAssets > totalLiabilities) {
      liabilities.push(gapRow);
      totalLiabilities += diff;
    } else {
      assets.push(gapRow);
      totalAssets += diff;
    }
  }
  liabilities.push(statementRow('TOTAL LIABILITIES', totalLiabilities, { total: true }));
  assets.push(statementRow('TOTAL ASSETS', totalAssets, { total: true }));
  fillTableBody('bs-liab-body', liabilities);
  fillTableBody('bs-asset-body', assets);
}

const moneyValue = (amount) => ({ amount });
const ratioText = (value) => numberOr0(value).toFixed(2) + ' : 1';
const percentText = (value) => numberOr0(value).toFixed(2) + '%';

async function loadRatioAnalysisView() {
  let report;
  try {
    report = await apiGet(reportPath('/api/reports/ratio-analysis', 'ratioanalysis')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Ratio analysis load error:', e);
    return;
  }
  if (!isReportObject(report)) return;
  const r = (key) => numberOr0(report[key]);
  setText('ratio-working-capital', moneyText(r('working_capital')));
  setText('ratio-current', ratioText(r('current_ratio')));
  setText('ratio-quick', ratioText(r('quick_ratio')));
  setText('ratio-debt-equity', r('debt_equity_ratio').toFixed(2));
  setText('ratio-gp', percentText(r('gross_profit_pct')));
  setText('ratio-np', percentText(r('net_profit_pct')));
  setText('ratio-roce', percentText(r('return_on_capital_employed_pct')));
  setText('ratio-inventory', r('inventory_turnover_ratio').toFixed(2) + 'x');

  const surplus = r('working_capital') >= 0;
  const lines = [
    ['Working Capital', 'Current Assets minus Current Liabilities', moneyValue(r('working_capital')),
      surplus ? 'Surplus' : 'Deficit', surplus ? 'primary' : 'danger'],
    ['Current Ratio', 'Current Assets / Current Liabilities (Benchmark: 2.0 : 1)', ratioText(r('current_ratio')),
      r('current_ratio') >= 1.5 ? 'Optimal' : 'Low'],
    ['Quick Ratio / Acid Test', 'Quick Assets / Current Liabilities (Benchmark: 1.0 : 1)', ratioText(r('quick_ratio')),
      r('quick_ratio') >= 1.0 ? 'Liquid' : 'Tight'],
    ['Debt - Equity Ratio', 'Total Outside Borrowings / Net Worth', r('debt_equity_ratio').toFixed(2), 'Solvent'],
    ['Gross Profit Margin', 'Gross Profit / Net Revenue from Operations', percentText(r('gross_profit_pct')), 'Healthy'],
    ['Net Profit Margin', 'Net Profit after All Operating & Non-Operating Items', percentText(r('net_profit_pct')), 'Profitable'],
    ['Total Sales Turnover', 'Gross Billing Volume (Financial Year)', moneyValue(r('total_sales')), 'Gross Output'],
    ['Total Purchases', 'Inward Supply & Procurement', moneyValue(r('total_purchases')), 'Cost Input'],
  ];
  fillTableBody('ratio-details-body', lines.map(([component, method, value, status, style]) => tableRow([
    tableCell(component, { bold: true }),
    tableCell(method, { className: 'text-muted' }),
    typeof value === 'object' ? amountCell(value.amount, { bold: true }) : tableCell(value, { className: 'text-right', bold: true }),
    tableCell(badge(status, style || 'primary')),
  ])));
}

const CREDIT_RED = '#DC2626';
const NET_GREEN = '#059669';
const OPENING_BLUE = '#2563EB';

async function loadCashFlowView() {
  let report;
  try {
    report = await apiGet(reportPath('/api/reports/cash-flow', 'cashflow')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Cash flow load error:', e);
    return;
  }
  if (!isReportObject(report)) return;
  const inflow = numberOr0(report.cash_inflow);
  const outflow = numberOr0(report.cash_outflow);
  const net = numberOr0(report.net_cash_flow);
  setText('cf-inflow', moneyText(inflow));
  setText('cf-outflow', moneyText(outflow));
  setText('cf-net', moneyText(net));
  const netCard = byId('cf-net');
  if (netCard) {
    netCard.classList.toggle('text-dr', net >= 0);
    netCard.classList.toggle('text-cr', net < 0);
  }
  const right = 'text-right';
  fillTableBody('cf-table-body', [
    tableRow([tableCell('A. Opening Cash & Bank Balance'), tableCell('-', { className: right }), tableCell('-', { className: right }),
      amountCell(report.opening_cash_bank, { style: { color: OPENING_BLUE } })], 'table-subhead-row'),
    tableRow([tableCell('Cash Inflows (Customer Receipts, Sales Realizations)'), tableCell('-', { className: right }),
      amountCell(inflow, { className: right + ' text-dr' }), tableCell(formatMoneyChange(inflow), { className: right, csv: plainMoney(inflow) })]),
    tableRow([tableCell('Cash Outflows (Vendor Payments, Expenses Disbursed)'), amountCell(outflow, { className: right + ' text-cr' }),
      tableCell('-', { className: right }), tableCell(formatMoneyChange(-numberOr0(outflow)), { className: right, csv: plainMoney(-numberOr0(outflow)), style: { color: CREDIT_RED } })]),
    tableRow([tableCell('B. Net Cash Flow Generated During Period'), amountCell(outflow, { className: right + ' text-cr' }),
      amountCell(inflow, { className: right + ' text-dr' }),
      tableCell(formatMoneyChange(net), { className: right, csv: plainMoney(net), style: { color: net >= 0 ? NET_GREEN : CREDIT_RED } })], 'table-subhead-row'),
    tableRow([tableCell('C. Closing Cash & Bank Balance (A + B)'), tableCell('-', { className: right }), tableCell('-', { className: right }),
      amountCell(report.closing_cash_bank, { style: { color: OPENING_BLUE } })], 'table-total-row'),
  ]);
}

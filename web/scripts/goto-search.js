// The Go-To box of the ribbon: finds screens, ledgers and vouchers, and
// filters the gateway's entries as the user types.
const GOTO_SCREENS = [
  ['Gateway of Accounts', 'Esc', () => openView('gateway')],
  ['Accounts Info (Ledgers & 28 Groups)', 'A', () => openView('ledgers')],
  ['Inventory Info (Stock Items & Units)', 'I', () => openView('items')],
  ['Godowns & Locations (Multi-Warehouse)', 'W', () => openView('godowns')],
  ['Day Book (All Vouchers)', 'D', () => openView('daybook')],
  ['Accounting & Order Vouchers (24 Types)', 'V', () => callPageFunction('openVoucherModal', 'Sales')],
  ['Bank Reconciliation Statement (BRS)', 'K', () => openView('brs')],
  ['Trial Balance', 'T', () => openView('trialbalance')],
  ['Profit & Loss A/c', 'P', () => openView('pnl')],
  ['Balance Sheet', 'B', () => openView('balancesheet')],
  ['Stock Summary', 'S', () => openView('stocksummary')],
  ['Statements of Accounts (Bills Outstandings)', 'O', () => openView('outstandings')],
  ['Ratio Analysis (Business Health Card)', 'R', () => openView('ratioanalysis')],
  ['Cash Flow Statement', 'C', () => openView('cashflow')],
  ['Bill-Wise Overdue Ageing Analysis', 'E', () => openView('ageing')],
  ['MCA Audit Trail & Edit Log (Rule 3(1))', 'L', () => openView('audittrail')],
  ['Universal XML Bridge & Port 9000', 'X', () => openView('tallyxml')],
  ['GST Portal Engine (GSTR-1 & 3B)', 'G', () => openView('gstjson')],
  ['No-Code Bill Designer', 'M', () => openView('billdesigner')],
  ['Excel Rapid Grid Mode', 'Ctrl+E', () => setMode('excel')],
];
const GOTO_MAX_MATCHES = 5;
const GATEWAY_MATCH_BACKGROUND = '#EBF3FF';

function lowerText(value) {
  return value == null ? '' : String(value).toLowerCase();
}

function filterGatewayEntries(query) {
  document.querySelectorAll('#gateway-box .menu-item').forEach((entry) => {
    const match = !query || entry.textContent.toLowerCase().includes(query);
    entry.style.display = match ? '' : 'none';
    entry.style.background = query && match ? GATEWAY_MATCH_BACKGROUND : '';
  });
}

function searchHeading(text) {
  const heading = document.createElement('div');
  heading.className = 'search-heading';
  heading.textContent = text;
  return heading;
}

function searchResult(onChoose, ...parts) {
  const row = document.createElement('div');
  row.className = 'search-result';
  for (const [text, className, color] of parts) {
    const span = document.createElement('span');
    if (className) span.className = className;
    if (color) span.style.color = color;
    span.textContent = text;
    row.appendChild(span);
  }
  row.addEventListener('click', onChoose);
  return row;
}

function handleSearch(query) {
  const q = lowerText(query).trim();
  // The vouchers are read at the first search, then the search runs again.
  if (q && !dayBookRowsFresh) {
    ensureDayBookRows().then(() => {
      const box = byId('global-search');
      if (dayBookRowsFresh && box && box.value === query) handleSearch(query);
    });
  }
  filterGatewayEntries(q);
  const list = byId('search-results-dropdown');
  if (!list) return;
  if (!q) {
    list.replaceChildren();
    list.classList.remove('open');
    return;
  }
  const screens = GOTO_SCREENS.filter(([name, key]) => name.toLowerCase().includes(q) || key.toLowerCase().includes(q));
  const ledgers = currentLedgers
    .filter((l) => lowerText(l.name).includes(q) || lowerText(l.group_name).includes(q))
    .slice(0, GOTO_MAX_MATCHES);
  const vouchers = allDayBookItems
    .filter((v) => lowerText(v.voucher_number).includes(q) || lowerText(v.party_name).includes(q) || lowerText(v.voucher_type).includes(q))
    .slice(0, GOTO_MAX_MATCHES);

  const nodes = [];
  if (screens.length) {
    nodes.push(searchHeading('SCREENS & ACTIONS'));
    for (const [name, key, run] of screens) {
      nodes.push(searchResult(() => { dismissSearchDropdown(); run(); }, [name, 'search-name'], [key, 'kbd']));
    }
  }
  if (ledgers.length) {
    nodes.push(searchHeading('LEDGER MASTERS'));
    for (const l of ledgers) {
      nodes.push(searchResult(() => selectLedgerFromSearch(l.id), ['📖 ', ''], [String(l.name), 'search-name'],
        [' (' + (l.group_name || 'Ledger') + ')', 'search-sub'], [formatIndianAmount(l.opening_balance), 'search-amount', '#2563EB']));
    }
  }
  if (vouchers.length) {
    nodes.push(searchHeading('RECORDED VOUCHERS'));
    for (const v of vouchers) {
      nodes.push(searchResult(() => { dismissSearchDropdown(); callPageFunction('printSpecificVoucher', v.id); },
        ['🧾 ', ''], [String(v.voucher_number), 'search-name'],
        [' ' + (v.party_name || v.voucher_type || '') + ' · ' + formatTallyDate(v.date), 'search-sub'],
        [formatIndianAmount(v.amount), 'search-amount', '#059669']));
    }
  }
  if (nodes.length === 0) {
    const none = document.createElement('div');
    none.className = 'search-none';
    none.textContent = 'No matching screens, ledgers, or vouchers found.';
    nodes.push(none);
  }
  list.replaceChildren(...nodes);
  list.classList.add('open');
}

function selectLedgerFromSearch(ledgerId) {
  openView('ledgers');
  const ledger = currentLedgers.find((l) => String(l.id) === String(ledgerId));
  const field = byId('ledgers-search-input');
  if (ledger && field) {
    field.value = ledger.name;
    callPageFunction('filterLedgersTable');
  }
  dismissSearchDropdown();
}

function dismissSearchDropdown() {
  const list = byId('search-results-dropdown');
  if (list) list.classList.remove('open');
}

function setupSearchDropdownDismiss() {
  const box = byId('global-search');
  if (box) {
    box.addEventListener('input', () => handleSearch(box.value));
    box.addEventListener('focus', () => handleSearch(box.value));
  }
  document.addEventListener('click', (event) => {
    const list = byId('search-results-dropdown');
    if (!(event.target instanceof Node)) return;
    if ((box && box.contains(event.target)) || (list && list.contains(event.target))) return;
    dismissSearchDropdown();
  });
}

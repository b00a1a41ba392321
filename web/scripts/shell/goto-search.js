// The Go-To box of the ribbon: finds screens, ledgers and vouchers, and
// filters the gateway's entries as the user types.
const GOTO_SCREENS = [
  ['Gateway of Accounts', 'Esc', () => openView('gateway')],
  ['Accounts Info (Ledgers & 28 Groups)', 'A', () => openView('ledgers')],
  ['Inventory Info (Stock Items & Units)', 'I', () => openView('items')],
  ['Godowns & Locations (Multi-Warehouse)', 'W', () => openView('godowns')],
  ['Day Book (All Vouchers)', 'D', () => openView('daybook')],
  ['Accounting & Order Vouchers (24 Types)', 'V', () => openVoucherModal('Sales')],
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
// What Enter in the box runs: the first result shown, or nothing.
let gotoFirstChoice = null;
// Ledger name -> closing balance (debit positive), from the trial balance
// read when the box is entered; a ledger without movement is not in it.
let gotoClosingBalances = null;
let gotoBalancesRequest = 0;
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

// A result row; parts are [content, class, colour], the content text or a
// list of texts and nodes. Names from the books come as isolated nodes, so a
// right-to-left override in a name cannot reverse the text after it.
function searchResult(onChoose, ...parts) {
  const row = document.createElement('div');
  row.className = 'search-result';
  for (const [content, className, color] of parts) {
    const span = document.createElement('span');
    if (className) span.className = className;
    if (color) span.style.color = color;
    span.append(...(Array.isArray(content) ? content : [content]));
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
  gotoFirstChoice = null;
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
  const choices = [];
  const add = (choose, ...parts) => {
    choices.push(choose);
    nodes.push(searchResult(choose, ...parts));
  };
  if (screens.length) {
    nodes.push(searchHeading('SCREENS & ACTIONS'));
    for (const [name, key, run] of screens) {
      add(() => { dismissSearchDropdown(); run(); }, [name, 'search-name'], [gotoKeyLabel(key), 'kbd']);
    }
  }
  if (ledgers.length) {
    nodes.push(searchHeading('LEDGER MASTERS'));
    for (const l of ledgers) {
      add(() => selectLedgerFromSearch(l.id), ['📖 ', ''], [isolatedText(l.name), 'search-name'],
        [[' (', isolatedText(l.group_name || 'Ledger'), ')'], 'search-sub'],
        [closingBalanceText(l), 'search-amount', '#2563EB']);
    }
  }
  if (vouchers.length) {
    nodes.push(searchHeading('RECORDED VOUCHERS'));
    for (const v of vouchers) {
      add(() => { dismissSearchDropdown(); printSpecificVoucher(v.id); },
        ['🧾 ', ''], [isolatedText(v.voucher_number), 'search-name'],
        [[' ', isolatedText(v.party_name || v.voucher_type || ''), ' · ' + formatDate(v.date)], 'search-sub'],
        [formatMoney(v.amount), 'search-amount', '#059669']);
    }
  }
  gotoFirstChoice = choices[0] || null;
  if (nodes.length === 0) {
    const none = document.createElement('div');
    none.className = 'search-none';
    none.textContent = 'No matching screens, ledgers, or vouchers found.';
    nodes.push(none);
  }
  list.replaceChildren(...nodes);
  list.classList.add('open');
}

// The key a screen of the list is opened with; the Excel grid's is the
// user's keybind.
function gotoKeyLabel(key) {
  if (key === 'Ctrl+E') return keyLabelOf('excel_grid') || '—';
  return key;
}

// A ledger's closing balance with its side (₹5,000.00 Dr); the trial
// balance leaves out the ledgers that balance to nothing. Until it has been
// read the figure is not known.
function closingBalanceText(ledger) {
  if (gotoClosingBalances === null) return '…';
  const balance = gotoClosingBalances.get(String(ledger.name)) || 0;
  if (moneyPaise(balance) === 0) return formatIndianAmount(0);
  return formatIndianAmount(balance) + (balance > 0 ? ' Dr' : ' Cr');
}

async function refreshGotoBalances() {
  const ticket = ++gotoBalancesRequest;
  try {
    const report = await apiGet('/api/reports/trial-balance').catch(nullOnFailedReply);
    if (ticket !== gotoBalancesRequest || !report || !Array.isArray(report.rows)) return;
    gotoClosingBalances = new Map(report.rows.map((row) => [String(row.ledger_name),
      (Number(row.debit) || 0) - (Number(row.credit) || 0)]));
    const box = byId('global-search');
    const list = byId('search-results-dropdown');
    if (box && list && list.classList.contains('open')) handleSearch(box.value);
  } catch (e) {
    console.error('Go-To balances error:', e);
  }
}

function selectLedgerFromSearch(ledgerId) {
  openView('ledgers');
  const ledger = currentLedgers.find((l) => String(l.id) === String(ledgerId));
  const field = byId('ledgers-search-input');
  if (ledger && field) {
    field.value = ledger.name;
    filterLedgersTable();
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
    box.addEventListener('focus', () => {
      refreshGotoBalances();
      handleSearch(box.value);
    });
    box.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      handleSearch(box.value);
      const choose = gotoFirstChoice;
      if (!choose) return;
      event.preventDefault();
      box.blur();
      choose();
    });
  }
  document.addEventListener('click', (event) => {
    const list = byId('search-results-dropdown');
    if (!(event.target instanceof Node)) return;
    if ((box && box.contains(event.target)) || (list && list.contains(event.target))) return;
    dismissSearchDropdown();
  });
}

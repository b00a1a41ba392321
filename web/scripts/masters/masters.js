// The company card and the master caches, with the selects built from them.

// The company chosen last (companies.js keeps it), company 1 when that one
// is gone.
async function loadCompany() {
  try {
    let company;
    try {
      company = await apiGet('/api/company?company_id=' + storedCompanyId());
    } catch (e) {
      company = await apiGet('/api/company?company_id=1');
    }
    setActiveCompany(company);
    const live = byId('ctx-live-date');
    if (live) {
      const label = document.createElement('b');
      label.textContent = 'CURRENT DATE:';
      const weekday = new Date().toLocaleDateString('en-GB', { weekday: 'long' });
      const today = weekday + ', ' + formatDate(localTodayIso());
      live.replaceChildren(label, document.createTextNode(' ' + today));
    }
  } catch (e) {
    console.error('Company load error:', e);
  }
}

const MASTER_LISTS = [
  ['/api/ledgers', (list) => { currentLedgers = list; }],
  ['/api/items', (list) => { currentStockItems = list; }],
  ['/api/groups', (list) => { currentGroups = list; }],
  ['/api/units', (list) => { currentUnits = list; }],
  ['/api/godowns', (list) => { currentGodowns = list; }],
  ['/api/cost-centres', (list) => { currentCostCentres = list; }],
];

async function loadMasters() {
  try {
    // A refused list is taken as empty; without a reply the caches stay.
    const replies = await Promise.all(MASTER_LISTS.map(([path]) => apiReply('GET', path)));
    for (let i = 0; i < replies.length; i++) {
      MASTER_LISTS[i][1](Array.isArray(replies[i]) ? replies[i] : []);
    }
  } catch (e) {
    console.error('Masters load error:', e);
  }
  populateSelects();
}

// The groups every company is given. A group's role is the nearest of these
// at or above it, at any depth, as the books resolve it: a user group under
// "Bank Accounts" holds banks, one under "Sundry Debtors" parties.
const SEEDED_GROUPS = ['Capital Account', 'Reserves & Surplus', 'Loans (Liability)', 'Secured Loans',
  'Unsecured Loans', 'Bank OD A/c', 'Current Liabilities', 'Duties & Taxes', 'Provisions', 'Sundry Creditors',
  'Fixed Assets', 'Investments', 'Current Assets', 'Bank Accounts', 'Cash-in-Hand', 'Deposits (Asset)',
  'Loans & Advances (Asset)', 'Stock-in-Hand', 'Sundry Debtors', 'Suspense Account', 'Branch / Divisions',
  'Misc. Expenses (ASSET)', 'Sales Accounts', 'Purchase Accounts', 'Direct Incomes', 'Direct Expenses',
  'Indirect Incomes', 'Indirect Expenses'];

function seededGroupName(name) {
  return name === 'Stock-in-hand' ? 'Stock-in-Hand' : (SEEDED_GROUPS.includes(name) ? name : '');
}

// The role of a group by its id: a seeded group's name, or '' for a group
// under none.
function groupRole(groupId) {
  const groups = Array.isArray(currentGroups) ? currentGroups : [];
  let id = groupId;
  for (let steps = 0; id != null && steps <= groups.length; steps++) {
    const group = groups.find((g) => g.id === id);
    if (!group) return '';
    const seeded = seededGroupName(group.name);
    if (seeded) return seeded;
    id = group.parent_id;
  }
  return '';
}

// A ledger's role: its group's, else (groups not read yet) its group's name
// when that is a seeded one.
function ledgerRole(ledger) {
  if (!ledger) return '';
  return groupRole(ledger.group_id) || seededGroupName(ledger.group_name);
}

// The ledgers of any of `roles`, in the cache's order.
function ledgersOfRole(...roles) {
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers : [];
  return ledgers.filter((l) => roles.includes(ledgerRole(l)));
}

// Rebuilds one select; the chosen value survives when it is still offered.
function fillSelect(id, records, textOf) {
  const select = byId(id);
  if (!select) return;
  const previous = select.value;
  const options = records.map((record) => new Option(textOf(record), String(record.id)));
  select.replaceChildren(...options);
  if (previous && options.some((option) => option.value === previous)) select.value = previous;
}

// The party list of the voucher dialog: the parties (debtors and
// creditors) first, then cash and bank for cash bills, and nothing chosen
// until the user chooses.
function fillPartySelect() {
  const select = byId('vch-party-select');
  if (!select) return;
  const previous = select.value;
  // Each kind in turn (debtors before creditors), ledgers in their order.
  const ofGroups = (names) => names.flatMap((name) => ledgersOfRole(name));
  const groups = [
    ['Parties (Sundry Debtors & Creditors)', ['Sundry Debtors', 'Sundry Creditors']],
    ['Cash & Bank', ['Cash-in-Hand', 'Bank Accounts', 'Bank OD A/c']],
  ];
  const nodes = [new Option('— Select Party —', '')];
  for (const [label, names] of groups) {
    const ledgers = ofGroups(names);
    if (ledgers.length === 0) continue;
    const group = document.createElement('optgroup');
    group.label = label;
    group.append(...ledgers.map((l) => new Option(l.name + ' (' + (l.group_name || 'Ledger') + ')', String(l.id))));
    nodes.push(group);
  }
  select.replaceChildren(...nodes);
  select.value = [...select.options].some((o) => o.value === previous) ? previous : '';
}

function populateSelects() {
  fillPartySelect();
  fillSelect('new-led-group', currentGroups, (g) => g.name + ' (' + g.nature + ')');
  fillSelect('new-item-unit', currentUnits, (u) => u.formal_name + ' (' + u.symbol + ')');
  fillSelect('av-ledger-1', currentLedgers, (l) => l.name);
  fillSelect('av-ledger-2', currentLedgers, (l) => l.name);
}

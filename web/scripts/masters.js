// The company card and the master caches, with the selects built from them.

// The company chosen last (companies.js keeps it), company 1 when that one
// is gone.
async function loadCompany() {
  try {
    let company;
    try {
      company = await apiGet('/api/company?company_id=' + storedCompanyId());
    } catch (e) {
      company = await apiGet('/api/company');
    }
    setActiveCompany(company);
    const live = byId('ctx-live-date');
    if (live) {
      const label = document.createElement('b');
      label.textContent = 'CURRENT DATE:';
      const today = new Date().toLocaleDateString('en-GB', {
        weekday: 'long', day: 'numeric', month: 'short', year: 'numeric',
      });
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
    const replies = await Promise.all(MASTER_LISTS.map(([path]) => apiReply('GET', companyPath(path))));
    for (let i = 0; i < replies.length; i++) {
      MASTER_LISTS[i][1](Array.isArray(replies[i]) ? replies[i] : []);
    }
  } catch (e) {
    console.error('Masters load error:', e);
  }
  populateSelects();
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

function populateSelects() {
  fillSelect('vch-party-select', currentLedgers, (l) => l.name + ' (' + (l.group_name || 'Ledger') + ')');
  fillSelect('new-led-group', currentGroups, (g) => g.name + ' (' + g.nature + ')');
  fillSelect('new-item-unit', currentUnits, (u) => u.formal_name + ' (' + u.symbol + ')');
  fillSelect('av-ledger-1', currentLedgers, (l) => l.name);
  fillSelect('av-ledger-2', currentLedgers, (l) => l.name);
}

// The day-book rows the page shares (Go-To search, designer chooser); the
// day-book view draws them when it is built.
async function refreshDayBook() {
  try {
    const rows = await apiGet(companyPath(dayBookPath('/api/reports/daybook')));
    allDayBookItems = Array.isArray(rows) ? rows : [];
  } catch (e) {
    console.error('Day book load error:', e);
  }
  filterDayBook();
  populateVoucherSelectForPrint();
}

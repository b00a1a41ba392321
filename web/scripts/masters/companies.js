// The company profile, the choice of the active company, and the creation
// and split of companies. The active company is kept in local storage, so
// the page opens on the books it was showing.

const ACTIVE_COMPANY_KEY = 'zelvora_active_company_id';

const STATE_CODES = {
  delhi: '07', maharashtra: '27', karnataka: '29', gujarat: '24', 'uttar pradesh': '09', 'tamil nadu': '33',
  'west bengal': '19', rajasthan: '08', haryana: '06', punjab: '03', telangana: '36', 'andhra pradesh': '37',
  kerala: '32', 'madhya pradesh': '23', bihar: '10', odisha: '21',
};

// The first day of the April-to-March year that today falls in: the year a
// new company starts in unless the user gives another.
function currentYearStartIso() {
  const today = new Date();
  const year = today.getMonth() >= 3 ? today.getFullYear() : today.getFullYear() - 1;
  return year + '-04-01';
}

// The day after the active company's year ends, where a split starts the
// next one.
function nextYearStartIso() {
  const year = companyYearPeriod();
  if (!year) return String(Number(currentYearStartIso().slice(0, 4)) + 1) + '-04-01';
  const [y, m, d] = year.to.split('-').map(Number);
  return localTodayIso(new Date(y, m - 1, d + 1));
}

function storedCompanyId() {
  const id = parseInt(storageGet(ACTIVE_COMPANY_KEY, '1'), 10);
  return Number.isInteger(id) && id > 0 ? id : 1;
}

function setActiveCompany(company) {
  currentCompany = company;
  storageSet(ACTIVE_COMPANY_KEY, String(activeCompanyId()));
  setText('ctx-comp-name', company && company.name);
  const from = company && company.financial_year_from;
  if (from) setText('ctx-fy-range', formatTallyDate(from) + ' to ' + formatTallyDate(companyYearPeriod().to));
}

// The view on screen, whose loaders run again after a switch so it shows
// the new company's books.
function displayedViewName() {
  return Object.keys(VIEW_LOADERS).find((name) => isViewDisplayed(name)) || 'gateway';
}

async function openCompanyModal() {
  try {
    const company = await apiGet('/api/company').catch((e) => {
      throw new Error(e.message && !e.message.startsWith('HTTP') ? e.message : 'Failed to load company details');
    });
    setActiveCompany(company);
    const c = company || {};
    const put = (id, value) => { byId(id).value = value == null ? '' : String(value); };
    put('company-edit-id', c.id || 1);
    put('company-edit-name', c.name || '');
    put('company-edit-gstin', c.gstin || '');
    put('company-edit-pan', c.pan || '');
    put('company-edit-state', c.state || 'Delhi');
    put('company-edit-state-code', c.state_code || '07');
    put('company-edit-pincode', c.pincode || '110001');
    put('company-edit-phone', c.phone || '');
    put('company-edit-email', c.email || '');
    put('company-edit-fy-from', c.financial_year_from || currentYearStartIso());
    put('company-edit-books-from', c.books_from || currentYearStartIso());
    put('company-edit-currency', c.currency_symbol || '₹');
    const name = String(c.name || '').toLowerCase();
    byId('company-demo-banner').style.display = name.includes('varnel') || name.includes('sample') ? 'block' : 'none';
    openModal('company-modal');
  } catch (e) {
    showToast('Failed to open company settings: ' + e.message, 'error');
  }
}

async function saveCompanyDetails() {
  const value = (id) => byId(id).value.trim();
  const name = value('company-edit-name');
  if (!name) {
    showToast('Company name cannot be empty', 'error');
    byId('company-edit-name').focus();
    return;
  }
  const record = {
    id: parseInt(byId('company-edit-id').value, 10) || 1,
    name,
    gstin: value('company-edit-gstin').toUpperCase(),
    pan: value('company-edit-pan').toUpperCase(),
    state: value('company-edit-state') || 'Delhi',
    state_code: value('company-edit-state-code') || '07',
    pincode: value('company-edit-pincode') || '110001',
    phone: value('company-edit-phone'),
    email: value('company-edit-email'),
    financial_year_from: value('company-edit-fy-from') || currentYearStartIso(),
    books_from: value('company-edit-books-from') || currentYearStartIso(),
    currency_symbol: value('company-edit-currency') || '₹',
  };
  try {
    await apiPost('/api/company', record);
  } catch (e) {
    const reply = isFailedReply(e) ? e.data : null;
    showToast('Failed to save company: ' + (reply ? reply.error || 'Failed to update company' : 'Server error'), 'error');
    return;
  }
  setActiveCompany(record);
  if (isViewDisplayed('billdesigner')) renderInvoicePreview();
  closeModal('company-modal');
  showToast("Company '" + name + "' updated successfully!");
  refreshSidebarStats();
}

async function resetToCleanBusiness() {
  const name = byId('company-edit-name').value.trim() || 'My Business Enterprises';
  const question = ['Start Clean Real Business?', '',
    'This will permanently delete all demo/sample vouchers and reset ledgers to ₹0.00 so you can record your own business accounts.',
    '', 'Company Name: ' + name, '', 'Proceed?'].join('\n');
  if (!confirm(question)) return;
  try {
    await apiPost('/api/company/reset-clean', {
      name,
      state: byId('company-edit-state').value.trim() || 'Delhi',
      state_code: byId('company-edit-state-code').value.trim() || '07',
      gstin: byId('company-edit-gstin').value.trim().toUpperCase(),
    }).catch((e) => { throw new Error(e.message && !e.message.startsWith('HTTP') ? e.message : 'Reset failed'); });
  } catch (e) {
    showToast('Failed to reset: ' + e.message, 'error');
    return;
  }
  await loadCompany();
  await refreshSidebarStats();
  await loadMasters();
  await refreshDayBook();
  closeModal('company-modal');
  showToast("✨ Clean Business '" + name + "' initialized with ₹0 starting books!");
}

function companyCard(company, activeId) {
  const active = company.id === activeId;
  const card = document.createElement('div');
  card.className = 'company-card' + (active ? ' active' : '');
  const info = document.createElement('div');
  const title = document.createElement('div');
  title.className = 'company-card-name';
  title.textContent = company.name;
  if (active) {
    const badge = document.createElement('span');
    badge.className = 'badge badge-primary';
    badge.textContent = 'ACTIVE';
    title.append(' ', badge);
  }
  const line = document.createElement('div');
  line.className = 'company-card-line';
  line.textContent = 'State: ' + (company.state || '-') + ' (' + (company.state_code || '-') + ') • GSTIN: '
    + (company.gstin || 'Unregistered') + ' • FY: ' + (company.financial_year_from || '-');
  info.append(title, line);
  const button = document.createElement('button');
  button.type = 'button';
  button.className = active ? 'btn btn-primary btn-sm' : 'btn btn-outline btn-sm';
  button.textContent = active ? '✓ Selected' : 'Switch';
  card.append(info, button);
  card.addEventListener('click', () => switchActiveCompany(company.id));
  return card;
}

async function openSelectCompanyModal() {
  openModal('select-company-modal');
  const box = byId('company-list-container');
  box.textContent = 'Loading companies...';
  try {
    const list = await apiGet('/api/companies');
    if (!Array.isArray(list) || list.length === 0) {
      box.textContent = 'No companies found. Click + Create New Company!';
      return;
    }
    const activeId = currentCompany ? activeCompanyId() : 1;
    box.replaceChildren(...list.map((c) => companyCard(c, activeId)));
  } catch (e) {
    const error = document.createElement('span');
    error.style.color = '#DC2626';
    error.textContent = 'Error loading companies: ' + e.message;
    box.replaceChildren(error);
  }
}

async function switchActiveCompany(companyId) {
  let company;
  try {
    company = await apiGet('/api/company?company_id=' + encodeURIComponent(String(companyId)));
  } catch (e) {
    showToast('Error switching company: ' + (e.message.startsWith('HTTP') || e.message.includes('no rows')
      ? 'Company not found' : e.message), 'error');
    return;
  }
  setActiveCompany(company);
  closeModal('select-company-modal');
  showToast('🏢 Switched active company to: ' + company.name);
  await loadMasters();
  await refreshDayBook();
  await refreshSidebarStats();
  const shown = displayedViewName();
  if (shown !== 'dashboard') loadDashboardView();
  runViewLoaders(shown);
}

function shutActiveCompany() {
  const name = (currentCompany && currentCompany.name) || 'Active Company';
  if (confirm("Shut company '" + name + "' and return to Company Selection?")) openSelectCompanyModal();
}

function openCreateCompanyModal() {
  closeModal('select-company-modal');
  byId('new-comp-fy').value = currentYearStartIso();
  byId('new-comp-books').value = currentYearStartIso();
  openModal('create-company-modal');
  setTimeout(() => byId('new-comp-name').focus(), 60);
}

function autoFillNewCompStateCode() {
  const code = STATE_CODES[byId('new-comp-state').value.toLowerCase().trim()];
  if (code) byId('new-comp-state-code').value = code;
}

async function submitCreateNewCompany() {
  const value = (id) => byId(id).value.trim();
  const name = value('new-comp-name');
  if (!name) {
    showToast('Please enter Company Name', 'error');
    return;
  }
  const record = {
    name,
    state: value('new-comp-state') || 'Delhi',
    state_code: value('new-comp-state-code') || '07',
    gstin: value('new-comp-gstin').toUpperCase(),
    pincode: value('new-comp-pincode') || '110001',
    financial_year_from: value('new-comp-fy') || currentYearStartIso(),
    books_from: value('new-comp-books') || currentYearStartIso(),
    currency_symbol: '₹',
  };
  let reply;
  try {
    reply = await apiReply('POST', '/api/companies', record);
  } catch (e) {
    showToast('Failed to create company: ' + (e.message || e), 'error');
    return;
  }
  if (!reply || !reply.id) {
    const message = !reply ? 'Failed to create company' : (reply.error || 'Server rejected creation');
    showToast('❌ ' + message, 'error');
    return;
  }
  closeModal('create-company-modal');
  showToast("✨ Company '" + name + "' created with 28 standard account groups!");
  await switchActiveCompany(reply.id);
}

function openSplitCompanyModal() {
  const name = (currentCompany && currentCompany.name) || 'Corvane Precision Tools Pvt Ltd';
  byId('split-current-comp').value = name;
  byId('split-from-date').value = (currentCompany && currentCompany.financial_year_from) || currentYearStartIso();
  // The split proposed is the start of the company's next year, and the new
  // company is named after that year.
  const split = nextYearStartIso();
  const year = Number(split.slice(0, 4));
  byId('split-to-date').value = split;
  byId('split-new-comp-name').value = name + ' (FY ' + year + '-' + String(year + 1).slice(2) + ')';
  openModal('split-company-modal');
}

async function executeSplitCompany() {
  const newName = byId('split-new-comp-name').value.trim();
  if (!newName) {
    showToast('Please enter new company name', 'error');
    return;
  }
  const date = byId('split-to-date').value || nextYearStartIso();
  const question = ['Execute Financial Year Rollover to ' + date + '?', '', 'New Company: ' + newName, '',
    'Closing balances from Balance Sheet will be carried forward as opening balances in the new company.', '',
    'Proceed?'].join('\n');
  if (!confirm(question)) return;
  const c = currentCompany || {};
  let reply;
  try {
    reply = await apiPost('/api/companies/split', {
      name: newName,
      state: c.state || 'Delhi',
      state_code: c.state_code || '07',
      gstin: c.gstin || '',
      financial_year_from: date,
      books_from: date,
    });
  } catch (e) {
    showToast('Split company error: ' + (e.message && !e.message.startsWith('HTTP')
      ? e.message : 'Failed to create split fiscal company'), 'error');
    return;
  }
  closeModal('split-company-modal');
  showToast('🎉 Fiscal Year Split complete! Created company: ' + newName);
  await switchActiveCompany(reply.id);
}

// The ledger, stock item and godown views, and the dialogs that create
// those masters in the active company.

// A table cell holding `text` as text; `style` sets its look.
function textCell(text, style) {
  return tableCell(text, style ? { style } : {});
}

function keyCapCell(text) {
  const td = document.createElement('td');
  const cap = document.createElement('span');
  cap.className = 'kbd';
  cap.textContent = String(text);
  td.appendChild(cap);
  return td;
}

function emptyRow(columns, parts) {
  const tr = document.createElement('tr');
  const td = document.createElement('td');
  td.colSpan = columns;
  td.className = 'empty-row';
  for (const part of parts) {
    if (typeof part === 'string') {
      td.appendChild(document.createTextNode(part));
    } else {
      const b = document.createElement('b');
      b.textContent = part.bold;
      td.appendChild(b);
    }
  }
  tr.appendChild(td);
  return tr;
}

const BOLD = { fontWeight: '700' };
const MONO = { fontFamily: 'ui-monospace, SFMono-Regular, Menlo, Consolas, monospace' };

function loadLedgersView() {
  const filter = byId('ledgers-group-filter');
  if (filter && filter.options.length <= 1) {
    for (const group of currentGroups) filter.appendChild(new Option(group.name + ' (' + group.nature + ')', group.name));
  }
  filterLedgersTable();
}

function filterLedgersTable() {
  const body = byId('ledgers-table-body');
  if (!body) return;
  const q = (byId('ledgers-search-input').value || '').toLowerCase().trim();
  const group = byId('ledgers-group-filter').value || 'ALL';
  const kept = currentLedgers.filter((l) => {
    const matches = !q || [l.name, l.group_name, l.gstin].some((v) => String(v || '').toLowerCase().includes(q));
    return matches && (group === 'ALL' || l.group_name === group);
  });
  if (kept.length === 0) {
    body.replaceChildren(emptyRow(8, ['No ledgers matching criteria. Press ', { bold: 'Alt+C' }, ' to create!']));
    return;
  }
  fillWindowedBody('ledgers-table-body', kept, (l, i) => {
    const tr = document.createElement('tr');
    const nature = (currentGroups.find((g) => g.id === l.group_id) || {}).nature;
    tr.append(
      textCell(i + 1),
      textCell(l.name, BOLD),
      keyCapCell(l.group_name || 'Primary'),
      textCell(nature || 'Assets', nature ? null : { color: '#94A3B8' }),
      textCell(l.state || l.state_code ? (l.state || '') + (l.state_code ? ' (' + l.state_code + ')' : '') : '-'),
      textCell(l.gstin || '-', MONO),
      amountCell(l.opening_balance, { style: BOLD }),
      textCell(l.is_debit ? 'Dr' : 'Cr', { ...BOLD, textAlign: 'center', color: l.is_debit ? '#16A34A' : '#2563EB' }),
    );
    return tr;
  });
}

function loadItemsView() {
  filterItemsTable();
}

function filterItemsTable() {
  const body = byId('items-table-body');
  if (!body) return;
  const q = (byId('items-search-input').value || '').toLowerCase().trim();
  const kept = currentStockItems.filter((s) => !q
    || String(s.name || '').toLowerCase().includes(q)
    || String(s.hsn_sac || '').includes(q)
    || String(s.unit_symbol || '').toLowerCase().includes(q));
  if (kept.length === 0) {
    body.replaceChildren(emptyRow(9, ['No stock items recorded. Click "+ Create Stock Item" to add!']));
    return;
  }
  const right = { textAlign: 'right' };
  fillWindowedBody('items-table-body', kept, (s, i) => {
    const tr = document.createElement('tr');
    tr.append(
      textCell(i + 1),
      textCell(s.name, BOLD),
      keyCapCell(s.unit_symbol || 'Box'),
      textCell(s.hsn_sac || '-', MONO),
      textCell(s.taxability || 'Taxable'),
      textCell(s.gst_rate + '%', right),
      textCell((Number(s.opening_qty) || 0).toFixed(2), right),
      amountCell(s.opening_rate),
      amountCell(s.opening_val),
    );
    return tr;
  });
}

async function loadGodownsView() {
  const body = byId('godowns-table-body');
  try {
    const list = await apiGet('/api/godowns');
    currentGodowns = Array.isArray(list) ? list : [];
    if (!body) return;
    if (currentGodowns.length === 0) {
      body.replaceChildren(emptyRow(4, ['No godowns configured. Click "+ Add Godown" to create one.']));
      return;
    }
    body.replaceChildren(...currentGodowns.map((g) => {
      const tr = document.createElement('tr');
      const status = document.createElement('td');
      const badge = document.createElement('span');
      badge.className = 'badge badge-success';
      badge.textContent = 'Active Location';
      status.appendChild(badge);
      tr.append(textCell(g.id, MONO), textCell('🏢 ' + g.name, BOLD),
        textCell(g.address || 'Standard Storage Facility'), status);
      return tr;
    }));
  } catch (e) {
    // A refused list leaves the view as it was.
    if (!isFailedReply(e)) console.error('Godowns load error:', e);
  }
}

function openNewLedgerModal() {
  byId('new-led-name').value = '';
  byId('new-led-bal').value = '0.0';
  byId('new-led-gstin').value = '';
  byId('new-led-state').value = (currentCompany && currentCompany.state) || '';
  byId('new-led-statecode').value = (currentCompany && currentCompany.state_code) || '';
  openModal('ledger-modal');
  setTimeout(() => byId('new-led-name').focus(), 60);
}

// A GSTIN names its state in its first two digits: typing one fills the
// state and its code, so a party in another state is never taxed as a local.
function onLedgerGstinInput() {
  const code = gstinStateCode(byId('new-led-gstin').value.toUpperCase());
  if (!code) return;
  byId('new-led-statecode').value = code;
  byId('new-led-state').value = gstStateName(code);
}

async function submitNewLedger() {
  const name = byId('new-led-name').value.trim();
  if (!name) {
    showToast('Please enter ledger name', 'error');
    return;
  }
  const gstin = byId('new-led-gstin').value.trim().toUpperCase();
  const balance = parseFloat(byId('new-led-bal').value);
  const ledger = {
    company_id: activeCompanyId(),
    name,
    group_id: parseInt(byId('new-led-group').value, 10) || 0,
    opening_balance: Number.isFinite(balance) ? balance : 0,
    is_debit: byId('new-led-drcr').value === '1',
    gstin,
    state: byId('new-led-state').value.trim(),
    state_code: byId('new-led-statecode').value.trim(),
    registration_type: gstin ? 'Regular' : 'Unregistered',
    credit_period_days: 30,
    credit_limit: 50000,
  };
  let reply;
  try {
    reply = await apiPost('/api/ledgers', ledger);
  } catch (e) {
    const readable = e.message && !e.message.startsWith('HTTP ');
    showToast('❌ ' + (readable ? e.message : 'Failed to create ledger'), 'error');
    return;
  }
  closeModal('ledger-modal');
  showToast("✅ Ledger '" + name + "' created!");
  await loadMasters();
  filterLedgersTable();
  await refreshSidebarStats();
  const voucher = byId('voucher-modal');
  if (reply && reply.id && voucher && voucher.classList.contains('open')) {
    byId('vch-party-select').value = String(reply.id);
    updatePartyDetails();
  }
}

function openNewItemModal() {
  fillSelect('new-item-unit', currentUnits, (u) => u.formal_name + ' (' + u.symbol + ')');
  byId('new-item-name').value = '';
  byId('new-item-hsn').value = '';
  byId('new-item-opqty').value = '0';
  byId('new-item-oprate').value = '0';
  byId('new-item-opval').value = '0.0';
  openModal('stock-item-modal');
  setTimeout(() => byId('new-item-name').focus(), 60);
}

function calcNewItemOpeningVal() {
  const qty = parseFloat(byId('new-item-opqty').value) || 0;
  const rate = parseFloat(byId('new-item-oprate').value) || 0;
  byId('new-item-opval').value = (qty * rate).toFixed(2);
}

async function submitNewStockItem() {
  const name = byId('new-item-name').value.trim();
  if (!name) {
    showToast('Item name required', 'error');
    return;
  }
  const qty = parseFloat(byId('new-item-opqty').value);
  const rate = parseFloat(byId('new-item-oprate').value);
  const q = Number.isFinite(qty) ? qty : 0;
  const r = Number.isFinite(rate) ? rate : 0;
  const item = {
    company_id: activeCompanyId(),
    name,
    stock_group_id: null,
    unit_id: parseInt(byId('new-item-unit').value, 10) || 1,
    hsn_sac: byId('new-item-hsn').value.trim() || null,
    taxability: byId('new-item-taxability').value,
    // 0 % is a rate like any other, never replaced by a default.
    gst_rate: Number(byId('new-item-gstrate').value),
    opening_qty: q,
    opening_rate: r,
    opening_val: q * r,
  };
  try {
    await apiPost('/api/items', item);
  } catch (e) {
    showToast('Error creating item: ' + (isFailedReply(e) ? e.text : String(e.message || e)), 'error');
    return;
  }
  closeModal('stock-item-modal');
  showToast("✅ Stock item '" + name + "' created!");
  await loadMasters();
  filterItemsTable();
}

async function submitNewGodown() {
  const name = byId('new-godown-name').value.trim();
  if (!name) {
    showToast('Please enter godown / warehouse name', 'error');
    return;
  }
  const address = byId('new-godown-address').value.trim();
  try {
    await apiPost('/api/godowns', { name, address: address || null });
    showToast('✅ Godown "' + name + '" created successfully!');
    closeModal('godown-modal');
    byId('new-godown-name').value = '';
    byId('new-godown-address').value = '';
    await loadGodownsView();
  } catch (e) {
    if (isFailedReply(e)) showToast('Failed to create godown', 'error');
    else showToast('Error: ' + (e.message || e), 'error');
  }
}

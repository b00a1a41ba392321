// Building, checking and sending the voucher of the dialog, and opening a
// stored voucher for alteration.

class VoucherRefusal extends Error {}

function refuse(message) {
  throw new VoucherRefusal(message);
}

function leg(ledger, amount, isDebit, billRef, number) {
  return { ledger_id: ledger.id, ledger_name: ledger.name, amount, is_debit: isDebit,
    bill_ref_type: billRef, bill_ref_no: number };
}

function buildItemVoucher(head) {
  const type = head.voucher_type;
  const gst = GST_VOUCHER_TYPES.includes(type);
  const inventory = [];
  const lines = [];
  document.querySelectorAll('#vch-item-rows .vch-item-row').forEach((row) => {
    const itemId = parseInt(row.querySelector('.item-select').value, 10);
    if (!Number.isInteger(itemId)) refuse('Cannot save: an item line has no stock item (create one under Inventory Info).');
    const item = stockItemById(itemId);
    const quantity = numberOr(row.querySelector('.item-qty').value, 0);
    const rate = numberOr(row.querySelector('.item-rate').value, 0);
    const godown = row.querySelector('.item-godown');
    const godownId = parseInt(godown.value, 10);
    const batch = row.querySelector('.item-batch').value.trim();
    const expiry = row.querySelector('.item-expiry').value.trim();
    const gstRate = gst && item && item.gst_rate != null ? Number(item.gst_rate) : 0;
    // Each line's value is taken to the paisa before any tax is worked.
    const amount = gstRupees(gstPaise(quantity * rate));
    inventory.push({
      stock_item_id: itemId,
      item_name: item ? item.name : 'Item',
      hsn_sac: item ? item.hsn_sac : null,
      quantity, rate, amount,
      discount_pct: 0.0,
      gst_rate: gstRate,
      godown_id: Number.isInteger(godownId) ? godownId : null,
      godown_name: godown.options[godown.selectedIndex] ? godown.options[godown.selectedIndex].text : 'Main Location',
      batch_no: batch || null,
      expiry_date: expiry || null,
      mfg_date: null,
    });
    lines.push({ amount, rate: gstRate });
  });

  const party = head.party;
  if (!party) refuse('Cannot save: choose the party ledger (this company has none in the list).');
  const partyDebit = type === 'Sales' || type === 'Debit Note';
  const salesSide = SALES_SIDE_TYPES.includes(type);
  const account = accountLedgerFor();
  if (!account) {
    refuse('Cannot save: this company has no ' + (salesSide ? 'sales' : 'purchase') + ' account ledger (a ledger under "'
      + (salesSide ? 'Sales Accounts' : 'Purchase Accounts') + '").');
  }
  const built = gstInvoiceLegs({
    party, account, lines, interState: isInterState(party).inter, partyDebit,
    make: (ledger, amount, isDebit) => leg(ledger, amount, isDebit, head.billRef, head.refNumber),
  });
  if (built.missing.length) refuse('Cannot save: this company has no ledger named "' + built.missing[0] + '" for the tax leg.');
  return { entries: built.entries, inventory, total: built.summary.total };
}

function buildDrCrVoucher(head) {
  const line = (n) => {
    const id = parseInt(byId('av-ledger-' + n).value, 10);
    const ledger = ledgerById(id);
    return { id, ledger, amount: numberOr(byId('av-amt-' + n).value, 0), debit: byId('av-drcr-' + n).value === '1' };
  };
  const a = line(1);
  const b = line(2);
  if (!Number.isInteger(a.id) || !Number.isInteger(b.id) || a.id === b.id) refuse('Debit and Credit ledgers cannot be identical!');
  if (a.debit === b.debit) refuse('One entry must be Debit (Dr) and one must be Credit (Cr)!');
  if (a.amount <= 0 || b.amount <= 0) refuse('Voucher amount must be greater than zero!');
  if (Math.abs(a.amount - b.amount) > 0.001) refuse('Debit and Credit amounts must be exactly equal!');
  const entries = [a, b].map((x) => ({
    ledger_id: x.id, ledger_name: x.ledger ? x.ledger.name : 'Ledger', amount: x.amount, is_debit: x.debit,
    bill_ref_type: head.billRef, bill_ref_no: head.refNumber,
  }));
  return { entries, inventory: [], total: a.amount };
}

// Every ledger and item of the record must be one of the active company's.
function checkOwnCompany(record) {
  const company = activeCompanyId();
  for (const e of record.entries) {
    const ledger = ledgerById(e.ledger_id);
    if (!ledger || Number(ledger.company_id) !== company) {
      refuse('Cannot save: ledger "' + e.ledger_name + '" is not one of this company\'s ledgers.');
    }
  }
  for (const line of record.inventory) {
    const item = stockItemById(line.stock_item_id);
    if (!item || Number(item.company_id) !== company) {
      refuse('Cannot save: item "' + line.item_name + '" is not one of this company\'s stock items.');
    }
  }
}

// What the voucher being altered already moved, so that its own amounts
// are not counted twice against the balances.
function originalMovement(ledgerName, itemName) {
  const old = editingVoucherRecord;
  if (!old) return 0;
  if (ledgerName != null) {
    return (old.entries || []).filter((e) => e.ledger_name === ledgerName || (ledgerById(e.ledger_id) || {}).name === ledgerName)
      .reduce((sum, e) => sum + (e.is_debit ? e.amount : -e.amount), 0);
  }
  const outward = ['Sales', 'Delivery Note', 'Rejections Out', 'Material Out', 'Debit Note'].includes(old.voucher_type);
  const inward = ['Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In'].includes(old.voucher_type);
  return (old.inventory || []).filter((l) => l.item_name === itemName)
    .reduce((sum, l) => sum + (outward ? -l.quantity : inward ? l.quantity : 0), 0);
}

// Asks before a cash or bank ledger or a stock item goes below zero, on
// the balances with every posted voucher; false when the user declines.
async function confirmBalanceWarnings(record) {
  const cashCredits = record.entries.filter((e) => {
    if (e.is_debit) return false;
    const ledger = ledgerById(e.ledger_id) || {};
    return ledger.name === 'Cash' || ['Cash-in-Hand', 'Bank Accounts'].includes(ledgerRole(ledger));
  });
  const outward = ['Sales', 'Delivery Note', 'Rejections Out', 'Material Out'];
  const outLines = outward.includes(record.voucher_type) ? record.inventory : [];
  if (cashCredits.length === 0 && outLines.length === 0) return true;
  // One small read of just these ledgers' and items' balances.
  const ledgerIds = [...new Set(cashCredits.map((e) => e.ledger_id))];
  const itemIds = [...new Set(outLines.map((line) => line.stock_item_id))];
  const current = await apiGet('/api/balances?ledger_ids=' + ledgerIds.join(',')
    + '&item_ids=' + itemIds.join(','));
  const ledgerRows = Array.isArray(current && current.ledgers) ? current.ledgers : [];
  const itemRows = Array.isArray(current && current.items) ? current.items : [];
  if (cashCredits.length > 0) {
    for (const e of cashCredits) {
      const ledger = ledgerById(e.ledger_id) || {};
      const row = ledgerRows.find((r) => String(r.id) === String(e.ledger_id));
      const balance = round2((row ? Number(row.balance) : 0) - originalMovement(ledger.name, null));
      if (balance < e.amount) {
        const ok = confirm(['⚠️ F12 AUDIT WARNING: NEGATIVE CASH / BANK BALANCE!', '',
          'Ledger: ' + ledger.name + ' (' + (ledger.group_name || 'Cash-in-Hand') + ')',
          'Current Balance: ' + formatMoney(balance),
          'Payment/Credit Amount: ' + formatMoney(e.amount),
          'Resulting Negative Balance: ' + formatMoney(balance - e.amount), '',
          'Cash/Bank balance will become negative. Do you wish to accept anyway? (Y/N)'].join('\n'));
        if (!ok) {
          showToast('Entry aborted: Negative cash balance on ' + ledger.name, 'warning');
          return false;
        }
      }
    }
  }
  if (outLines.length > 0) {
    for (const line of outLines) {
      const row = itemRows.find((r) => String(r.id) === String(line.stock_item_id));
      const available = (row ? row.closing_qty : 0) - originalMovement(null, line.item_name);
      if (line.quantity > available) {
        const ok = confirm(['⚠️ F12 AUDIT WARNING: NEGATIVE STOCK BALANCE!', '',
          'Item: ' + line.item_name,
          'Available Current Stock: ' + available + ' Units',
          'Quantity to Outward: ' + line.quantity + ' Units',
          'Resulting Negative Stock: -' + (line.quantity - available) + ' Units', '',
          'Stock will become negative. Do you wish to accept anyway? (Y/N)'].join('\n'));
        if (!ok) {
          showToast('Entry aborted: Insufficient stock for ' + line.item_name, 'warning');
          return false;
        }
      }
    }
  }
  return true;
}

function buildVoucherRecord() {
  const party = selectedParty();
  const head = {
    voucher_type: activeVoucherType,
    voucher_number: byId('vch-no').value.trim(),
    billRef: byId('vch-bill-ref-type').value,
    party,
  };
  // Against a bill the lines name that bill; otherwise this voucher's number.
  head.refNumber = head.billRef === 'Agst Ref' ? agstRefBillNumber() : head.voucher_number;
  if (head.billRef === 'Agst Ref' && !head.refNumber) refuse('Cannot save: choose the bill this voucher is against.');
  const built = currentEntryMode === 'item' ? buildItemVoucher(head) : buildDrCrVoucher(head);
  const record = {
    company_id: activeCompanyId(),
    voucher_type: head.voucher_type,
    voucher_number: head.voucher_number,
    date: byId('vch-date').value,
    // A Dr/Cr voucher without a chosen party names its first ledger.
    party_ledger_id: party ? party.id : built.entries[0].ledger_id,
    party_ledger_name: party ? party.name : built.entries[0].ledger_name,
    narration: byId('vch-narration').value,
    place_of_supply: placeOfSupplyCode(party, currentCompany, '') || null,
    is_invoice: currentEntryMode === 'item',
    total_amount: built.total,
    entries: built.entries,
    inventory: built.inventory,
  };
  if (activeEditingVoucherId) record.id = activeEditingVoucherId;
  return record;
}

// A refusal because the number is taken (another window saved it first):
// the next free number goes into the field and the user is told.
async function proposeAfterTakenNumber(record) {
  try {
    const prefixMatch = /^(.*?)(\d+)$/.exec(record.voucher_number);
    const prefix = prefixMatch ? prefixMatch[1] : voucherPrefix(record.voucher_type) + '-' + currentYear() + '-';
    const reply = await fetchNextVoucherNumber(record.voucher_type, prefix, record.voucher_number);
    if (!reply.taken) return false;
    byId('vch-no').value = reply.voucher_number;
    showToast('❌ Voucher number ' + record.voucher_number + ' is already used. Next free number '
      + reply.voucher_number + ' proposed: press Accept & Save again.', 'error');
    return true;
  } catch (e) {
    return false;
  }
}

async function submitVoucher() {
  if (voucherSaveInFlight) return;
  voucherSaveInFlight = true;
  const button = byId('vch-save-btn');
  if (button) button.disabled = true;
  try {
    await saveVoucherOnce();
  } finally {
    voucherSaveInFlight = false;
    if (button) button.disabled = false;
  }
}

async function saveVoucherOnce() {
  let record;
  try {
    record = buildVoucherRecord();
    checkOwnCompany(record);
  } catch (e) {
    if (e instanceof VoucherRefusal) {
      showToast(e.message, 'error');
      return;
    }
    throw e;
  }
  try {
    if (!(await confirmBalanceWarnings(record))) return;
    const altering = activeEditingVoucherId;
    const path = altering ? '/api/vouchers/' + altering : '/api/vouchers';
    let reply = null;
    try {
      reply = await apiRequest(altering ? 'PUT' : 'POST', path, record);
    } catch (e) {
      if (!isFailedReply(e)) throw e;
      const message = e.data ? e.data.error || 'Server rejected voucher' : 'Failed to save voucher';
      if (!(await proposeAfterTakenNumber(record))) showToast('❌ ' + message, 'error');
      return;
    }
    activeEditingVoucherId = null;
    editingVoucherRecord = null;
    closeModal('voucher-modal');
    showToast(altering
      ? '✏️ Voucher #' + altering + ' (' + record.voucher_number + ') altered! MCA Rule 3(1) edit diff logged in Audit Trail.'
      : '✅ ' + record.voucher_type + ' voucher ' + record.voucher_number + ' saved to Ledger!', 'success');
    afterVoucherPosted(record, altering || (reply && reply.id));
  } catch (e) {
    showToast('Error saving voucher: ' + (e.message || e), 'error');
  }
}

// What a posting changes on the page: the left panel's figures, the day
// book's one row, and the screen under the dialog when it shows figures the
// voucher moves. Screens not open read their figures when next opened.
function afterVoucherPosted(record, id) {
  refreshSidebarStats();
  if (id) {
    const party = ledgerById(record.party_ledger_id);
    putDayBookRow({
      id: Number(id),
      date: record.date,
      voucher_type: record.voucher_type,
      voucher_number: record.voucher_number,
      party_name: party ? party.name : 'Multiple / Cash',
      amount: record.total_amount,
      narration: record.narration || null,
    });
  } else {
    dropDayBookRows();
  }
  const shown = displayedViewName();
  if (shown && shown !== 'daybook' && VOUCHER_MOVED_VIEWS.includes(shown)) runViewLoaders(shown);
}

// The screens whose figures a voucher can change.
const VOUCHER_MOVED_VIEWS = ['trialbalance', 'pnl', 'balancesheet', 'stocksummary', 'outstandings', 'ratioanalysis',
  'cashflow', 'ageing', 'audittrail', 'brs', 'dashboard', 'gstjson'];

async function openVoucherModalForEdit(vchId) {
  let voucher;
  try {
    voucher = await apiGet('/api/vouchers/' + encodeURIComponent(String(vchId)));
  } catch (e) {
    showToast('Failed to load voucher details for editing', 'error');
    return;
  }
  try {
    if (Number(voucher.company_id) !== activeCompanyId()) {
      showToast('Voucher #' + vchId + ' belongs to another company; switch to it first.', 'error');
      return;
    }
    const inventory = Array.isArray(voucher.inventory) ? voucher.inventory : [];
    const entries = Array.isArray(voucher.entries) ? voucher.entries : [];
    // The Dr/Cr form holds two legs; saving would drop the others.
    if (inventory.length === 0 && entries.length > 2) {
      showToast('Voucher #' + vchId + ' has ' + entries.length
        + ' ledger entries; the Dr/Cr form holds two, so it cannot be altered here without losing entries.', 'error');
      return;
    }
    activeEditingVoucherId = voucher.id;
    editingVoucherRecord = voucher;
    buildVoucherTypeBar();
    switchVoucherType(voucher.voucher_type);
    setText('vch-modal-title', '✏️ Alter ' + voucher.voucher_type + ' Voucher #' + voucher.id + ' (MCA Rule 3(1) Edit Log)');
    voucherNumberRequest += 1;
    byId('vch-no').value = voucher.voucher_number || '';
    byId('vch-date').value = voucher.date || localTodayIso();
    byId('vch-narration').value = voucher.narration || '';
    const partySelect = byId('vch-party-select');
    partySelect.value = '';
    if (voucher.party_ledger_id) {
      const id = String(voucher.party_ledger_id);
      // A party outside the offered groups is still the voucher's own.
      if (![...partySelect.options].some((o) => o.value === id)) {
        const ledger = ledgerById(voucher.party_ledger_id);
        partySelect.appendChild(new Option(ledger ? ledger.name : String(voucher.party_ledger_name || id), id));
      }
      partySelect.value = id;
    }
    const accountSelect = byId('vch-account-select');
    const posted = entries.find((e) => [...accountSelect.options].some((o) => o.value === String(e.ledger_id)));
    if (posted) accountSelect.value = String(posted.ledger_id);
    byId('vch-extra-entries').replaceChildren();
    byId('vch-item-rows').replaceChildren();
    itemRowsCount = 0;
    if (inventory.length > 0) {
      byId('vch-entry-mode').value = 'item';
      for (const line of inventory) {
        const row = addItemRow();
        row.querySelector('.item-select').value = String(line.stock_item_id);
        row.querySelector('.item-godown').value = line.godown_id == null ? '' : String(line.godown_id);
        row.querySelector('.item-batch').value = line.batch_no || '';
        row.querySelector('.item-expiry').value = line.expiry_date || '';
        row.querySelector('.item-qty').value = String(line.quantity);
        row.querySelector('.item-rate').value = String(line.rate);
        row.querySelector('.item-rate').dataset.auto = '0';
      }
    } else {
      byId('vch-entry-mode').value = 'as_voucher';
      addItemRow();
      entries.slice(0, 2).forEach((e, i) => {
        byId('av-ledger-' + (i + 1)).value = String(e.ledger_id);
        byId('av-drcr-' + (i + 1)).value = e.is_debit ? '1' : '0';
        byId('av-amt-' + (i + 1)).value = String(e.amount);
      });
    }
    toggleEntryMode();
    calcVoucherTotal();
    openModal('voucher-modal');
  } catch (e) {
    showToast('Error opening voucher for alteration: ' + (e.message || e), 'error');
  }
}

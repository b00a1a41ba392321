// The smart entry dialog: a typed phrase or a bank SMS becomes a two-leg
// voucher; the decision service (or the server's rule engine) may replace
// the voucher type. Also the quick-tiles mode and its Alt+S key.

let activeSmartParsedData = null;
let currentRavRequestId = 0;
let ravDebounceTimer = null;
let activeSmartTab = 'nlp';
let smartPostInFlight = false;

const SMART_POST_LABEL = '⚡ Record Voucher Instantly (Enter)';
const RAV_DEBOUNCE_MS = 150;
const RAV_CONFIDENCE_TO_OVERRIDE = 0.75;
// Only these have a sound two-leg posting in the table below.
const SMART_POSTABLE_TYPES = ['Sales', 'Purchase', 'Payment', 'Receipt'];

function smartMoney(amount) {
  return formatMoney(amount);
}

function cancelRavQuery() {
  currentRavRequestId++;
  if (ravDebounceTimer) clearTimeout(ravDebounceTimer);
  ravDebounceTimer = null;
}

function setSmartPostEnabled(enabled) {
  byId('btn-execute-smart-voucher').disabled = !enabled || smartPostInFlight;
}

function hideRavPanel() {
  byId('rav-intelligence-panel').style.display = 'none';
  byId('rav-blocked-itc-alert').style.display = 'none';
}

function resetSmartCards() {
  setText('nlp-parse-vtype', '-');
  setText('nlp-parse-amount', '₹0.00');
  setText('nlp-parse-party', '-');
  setText('nlp-parse-mode', 'Cash');
  setText('sms-parse-vtype', '-');
  setText('sms-parse-amount', '₹0.00');
  setText('sms-parse-ref', '-');
  setText('sms-parse-party', '-');
  setText('sms-parse-bank', '-');
  setText('rav-confidence-tag', '⚡ Rav Decision: 99% Conf (24ms)');
  setText('rav-nature-tag', 'Nature: Expense');
}

function openSmartEntryModal() {
  cancelRavQuery();
  activeSmartParsedData = null;
  byId('smart-prompt-input').value = '';
  byId('smart-sms-input').value = '';
  resetSmartCards();
  setSmartPostEnabled(false);
  switchSmartTab('nlp');
  openModal('genz-smart-modal');
  setTimeout(() => byId('smart-prompt-input').focus(), 150);
}

function switchSmartTab(tab) {
  activeSmartTab = tab === 'sms' ? 'sms' : 'nlp';
  const panes = { nlp: 'smart-pane-nlp', sms: 'smart-pane-sms' };
  const buttons = { nlp: 'smart-tab-nlp-btn', sms: 'smart-tab-sms-btn' };
  for (const name of Object.keys(panes)) {
    const shown = name === activeSmartTab;
    byId(panes[name]).style.display = shown ? 'block' : 'none';
    const button = byId(buttons[name]);
    button.classList.toggle('active', shown);
    button.style.borderBottom = shown ? '2px solid #2563EB' : '2px solid transparent';
    button.style.color = shown ? '#2563EB' : '#64748B';
  }
  hideRavPanel();
  if (activeSmartTab === 'sms') onSmartSmsChanged(byId('smart-sms-input').value);
  else onSmartPromptChanged(byId('smart-prompt-input').value);
}

function setSmartPrompt(text) {
  byId('smart-prompt-input').value = text;
  onSmartPromptChanged(text);
}

function scheduleRavQuery(text) {
  if (ravDebounceTimer) clearTimeout(ravDebounceTimer);
  ravDebounceTimer = setTimeout(() => {
    ravDebounceTimer = null;
    queryRavDecision(text);
  }, RAV_DEBOUNCE_MS);
}

function onSmartPromptChanged(text) {
  cancelRavQuery();
  const parse = parseSmartCommand(text);
  if (parse && parse.amount > 0) {
    activeSmartParsedData = parse;
    setText('nlp-parse-vtype', parse.voucherType);
    setText('nlp-parse-amount', smartMoney(parse.amount));
    setText('nlp-parse-party', parse.partyName);
    setText('nlp-parse-mode', parse.bankQuestion || parse.paymentMode);
    showSmartNature(parse);
    setSmartPostEnabled(!parse.bankQuestion);
    if (markItcBlocked(parse, text)) {
      byId('rav-intelligence-panel').style.display = 'block';
      byId('rav-blocked-itc-alert').style.display = 'block';
    } else {
      byId('rav-blocked-itc-alert').style.display = 'none';
    }
    scheduleRavQuery(text);
  } else {
    activeSmartParsedData = null;
    setText('nlp-parse-vtype', '-');
    setText('nlp-parse-amount', '₹0.00');
    setText('nlp-parse-party', '-');
    hideRavPanel();
    setSmartPostEnabled(false);
  }
}

function onSmartSmsChanged(text) {
  const parse = parseSmsCommand(text);
  if (parse && parse.amount > 0) {
    activeSmartParsedData = parse;
    setText('sms-parse-vtype', parse.voucherType);
    setText('sms-parse-amount', smartMoney(parse.amount));
    setText('sms-parse-ref', parse.refNo || 'Detected');
    setText('sms-parse-party', parse.partyName);
    setText('sms-parse-bank', parse.bankQuestion || parse.paymentMode);
    showSmartNature(parse);
    setSmartPostEnabled(!parse.bankQuestion);
    scheduleRavQuery(text);
  } else {
    activeSmartParsedData = null;
    setText('sms-parse-vtype', '-');
    setText('sms-parse-amount', '₹0.00');
    setText('sms-parse-ref', '-');
    setText('sms-parse-party', '-');
    setSmartPostEnabled(false);
  }
}

async function queryRavDecision(text) {
  if (String(text).trim().length < 3) return;
  const requestId = ++currentRavRequestId;
  const tab = activeSmartTab;
  const sourceId = tab === 'sms' ? 'smart-sms-input' : 'smart-prompt-input';
  const stale = () => requestId !== currentRavRequestId
    || byId(sourceId).value.trim() !== String(text).trim();
  try {
    const reply = await apiPost('/api/ai/rav/decide', { state: text }).catch(nullOnFailedReply);
    if (stale()) return;
    if (!reply || !Array.isArray(reply.decisions) || reply.decisions.length === 0) return;
    const typeDecision = reply.decisions[0] || {};
    const natureDecision = reply.decisions[3] || {};

    byId('rav-intelligence-panel').style.display = 'block';
    const label = reply.fallback === true ? '⚡ Native Fallback' : '⚡ Rav AI (0.43B DeBERTa)';
    const latency = reply.latency_ms === undefined || reply.latency_ms === null ? 25 : reply.latency_ms;
    setText('rav-confidence-tag', label + ' • Single-Pass Decision (' + latency + 'ms)');
    // The party ledger's role says its nature; the decision only when the
    // ledger is not known.
    const roleNature = activeSmartParsedData ? smartNatureOf(activeSmartParsedData) : '';
    if (roleNature) setText('rav-nature-tag', 'Nature: ' + roleNature);
    else if (natureDecision.choice) setText('rav-nature-tag', 'Nature: ' + natureDecision.choice);

    const blocked = markItcBlocked(activeSmartParsedData, text);
    byId('rav-blocked-itc-alert').style.display = blocked ? 'block' : 'none';

    // A confident type replaces the parsed one only when it is a type the
    // two legs can post; Contra or Journal would post wrong legs.
    const choice = typeDecision.choice;
    if (choice && Number(typeDecision.confidence) > RAV_CONFIDENCE_TO_OVERRIDE && activeSmartParsedData
      && SMART_POSTABLE_TYPES.includes(choice)) {
      activeSmartParsedData.voucherType = choice;
      setText(tab === 'sms' ? 'sms-parse-vtype' : 'nlp-parse-vtype', choice);
    }
  } catch (e) {
    console.warn('[Rav AI] Query failed, staying on native parse:', e);
  }
}

function showSmartNature(parse) {
  const nature = smartNatureOf(parse);
  if (nature) setText('rav-nature-tag', 'Nature: ' + nature);
}

function setRavBadge(text, background) {
  const badge = byId('genz-smart-rav-badge');
  badge.textContent = text;
  badge.style.background = background;
}

async function checkRavHealthStatus() {
  try {
    const reply = await apiReply('GET', '/api/ai/rav/health');
    if (reply && reply.status === 'online') {
      showToast('⚡ Rav AI Active (' + (reply.engine || '0.43B DeBERTa') + ')');
      setRavBadge('⚡ Rav AI Active', 'linear-gradient(90deg, #8B5CF6, #6D28D9)');
    } else {
      showToast('⚡ Rav AI: Offline (Fallback Rule-Engine Active)');
      setRavBadge('⚡ Native Fallback', '#64748B');
    }
  } catch (e) {
    showToast('⚡ Rav AI: Native Rule-Engine Fallback Active');
  }
}

// The legs come from this company's own ledgers; when one is missing the
// posting is refused by name instead of landing on another company's ids.
function smartLedgerPlan(parse) {
  const ledgers = smartLedgers();
  const lower = (text) => String(text || '').toLowerCase();
  const inGroup = (...roles) => ledgers.find((l) => roles.includes(ledgerRole(l)));
  const party = lower(parse.partyName);
  const mode = lower(parse.paymentMode);
  const plan = {
    party: (party && (ledgers.find((l) => lower(l.name) === party) || ledgers.find((l) => lower(l.name).includes(party))))
      || inGroup('Sundry Debtors', 'Sundry Creditors'),
    money: parse.moneyLedgerId != null ? ledgers.find((l) => l.id === parse.moneyLedgerId)
      : parse.bankQuestion ? null : (mode && ledgers.find((l) => lower(l.name) === mode)) || inGroup('Cash-in-Hand'),
    sales: inGroup('Sales Accounts'),
    purchase: inGroup('Purchase Accounts'),
  };
  const type = parse.voucherType;
  const partyNeed = ['party', 'party ledger named "' + parse.partyName + '" or in Sundry Debtors or Sundry Creditors'];
  const needed = type === 'Sales' ? [partyNeed, ['sales', 'ledger in Sales Accounts']]
    : type === 'Payment' || type === 'Receipt'
      ? [partyNeed, ['money', parse.bankQuestion || ('cash or bank ledger named "' + parse.paymentMode + '" or in Cash-in-Hand')]]
      : [['purchase', 'ledger in Purchase Accounts'], partyNeed];
  const missing = needed.filter(([key]) => !plan[key]).map(([, what]) => what);
  return { plan, missing };
}

function smartLeg(ledger, amount, isDebit) {
  return { ledger_id: ledger.id, ledger_name: ledger.name, amount, is_debit: isDebit };
}

// A phrase names no GST rate, so a sale or purchase goes through the page's
// one tax rule at nil: the legs are the amount to the paisa, with no tax
// made up for it.
function smartLegs(type, plan, amount) {
  if (type === 'Payment') return [smartLeg(plan.party, amount, true), smartLeg(plan.money, amount, false)];
  if (type === 'Receipt') return [smartLeg(plan.money, amount, true), smartLeg(plan.party, amount, false)];
  const sale = type === 'Sales';
  const built = gstInvoiceLegs({ party: plan.party, account: sale ? plan.sales : plan.purchase,
    lines: [{ amount, rate: 0 }], interState: false, partyDebit: sale, make: smartLeg });
  return sale ? built.entries : built.entries.reverse();
}

async function nextSmartVoucherNumber(type) {
  const prefix = 'ZV/' + localTodayIso().slice(0, 4) + '/';
  const reply = await apiGet('/api/vouchers/next-number?voucher_type=' + encodeURIComponent(type)
    + '&prefix=' + encodeURIComponent(prefix));
  if (!reply || typeof reply.voucher_number !== 'string') throw new Error('No voucher number was proposed');
  return reply.voucher_number;
}

async function executeSmartPromptVoucher() {
  cancelRavQuery();
  if (smartPostInFlight) return;
  const parse = activeSmartParsedData;
  if (!parse || !(parse.amount > 0)) {
    showToast('Please type a valid phrase or paste SMS with amount', 'error');
    return;
  }
  const { plan, missing } = smartLedgerPlan(parse);
  if (parse.bankQuestion && (parse.voucherType === 'Payment' || parse.voucherType === 'Receipt')) {
    showToast(parse.bankQuestion + ' Nothing was posted.', 'error');
    return;
  }
  if (missing.length > 0) {
    showToast('Failed to record voucher: this company has no ' + missing.join(' and no ') + '. Create it first; nothing was posted.', 'error');
    return;
  }
  const button = byId('btn-execute-smart-voucher');
  smartPostInFlight = true;
  button.disabled = true;
  button.textContent = '⏳ Recording Voucher...';
  try {
    const type = parse.voucherType;
    const number = await nextSmartVoucherNumber(type);
    const voucher = {
      company_id: activeCompanyId(),
      voucher_type: type,
      voucher_number: number,
      date: parse.date || localTodayIso(),
      party_ledger_id: plan.party.id,
      party_ledger_name: plan.party.name,
      narration: parse.narration,
      place_of_supply: plan.party.state_code || companyStateCode(),
      is_invoice: type === 'Sales',
      total_amount: parse.amount,
      entries: smartLegs(type, plan, parse.amount),
      inventory: [],
    };
    try {
      await apiPost('/api/vouchers', voucher);
    } catch (e) {
      throw isFailedReply(e) ? new Error(e.text || 'Failed to create voucher') : e;
    }
    showToast('⚡ Gen Z Auto-Created: ' + type + ' ' + number + ' of ' + smartMoney(parse.amount) + '!');
    closeModal('genz-smart-modal');
    await refreshDayBook();
    await refreshSidebarStats();
  } catch (e) {
    showToast('Failed to record voucher: ' + e.message, 'error');
  } finally {
    smartPostInFlight = false;
    button.textContent = SMART_POST_LABEL;
    button.disabled = !activeSmartParsedData;
  }
}

function toggleGenZStudioMode(forcedState) {
  const on = typeof forcedState === 'boolean' ? forcedState : !document.body.classList.contains('genz-mode');
  document.body.classList.toggle('genz-mode', on);
  storageSet('zelvora_genz_mode', on ? 'true' : 'false');
  const toggle = byId('btn-mode-genz-toggle');
  const tiles = byId('genz-quick-tiles');
  if (toggle) {
    toggle.textContent = on ? '🏛️ Classic View' : '⚡ Quick Tiles';
    toggle.style.borderColor = on ? '#10B981' : '#8B5CF6';
    toggle.style.color = on ? '#34D399' : '#C4B5FD';
  }
  if (tiles) tiles.classList.toggle('show', on);
  if (on) showToast('⚡ Quick Action Tiles Enabled!');
  else showToast('🏛️ Minimal Classic View Enabled!', 'info');
}

function initSmartEntry() {
  if (storageGet('zelvora_genz_mode', 'false') === 'true') toggleGenZStudioMode(true);
  const prompt = byId('smart-prompt-input');
  if (prompt) {
    prompt.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        executeSmartPromptVoucher();
      }
    });
  }
}

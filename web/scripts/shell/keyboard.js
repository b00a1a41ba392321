// The page's one key dispatcher. Its steps run in a fixed order and the
// first that acts ends the handling; a step acts only when the screen it
// opens is there, so every other key stays the browser's.
const ALT_RIBBON_MENUS = {
  K: 'ribbon-company', Y: 'ribbon-data', Z: 'ribbon-exchange', O: 'ribbon-import',
  E: 'ribbon-export', M: 'ribbon-share', P: 'ribbon-print',
};
const GATEWAY_LETTERS = {
  Q: () => { openQuitModal(); return true; },
  0: () => openViewAction('dashboard'),
  A: () => openViewAction('ledgers'),
  I: () => openViewAction('items'),
  W: () => openViewAction('godowns'),
  V: () => { openVoucherModal('Sales'); return true; },
  D: () => openViewAction('daybook'),
  K: () => openViewAction('brs'),
  T: () => openViewAction('trialbalance'),
  P: () => openViewAction('pnl'),
  B: () => openViewAction('balancesheet'),
  S: () => openViewAction('stocksummary'),
  O: () => openViewAction('outstandings'),
  R: () => openViewAction('ratioanalysis'),
  C: () => openViewAction('cashflow'),
  E: () => openViewAction('ageing'),
  L: () => openViewAction('audittrail'),
  X: () => openViewAction('tallyxml'),
  G: () => openViewAction('gstjson'),
  M: () => openViewAction('billdesigner'),
};

function openViewAction(name) {
  openView(name);
  return true;
}

function isTypingTarget(element) {
  if (!element) return false;
  const tag = element.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || element.isContentEditable === true;
}

// The letter of a key event: the character typed, else the physical key
// (Alt on some systems types another character).
function eventLetter(event) {
  if (event.key && event.key.length === 1 && /[a-z0-9]/i.test(event.key)) return event.key.toUpperCase();
  const code = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || '');
  return code ? code[1] || code[2] : '';
}

// A keybind of a plain key (no Ctrl or Alt, not a function key) is one the
// user may need to type, so it never acts inside a field.
function isPlainKeyCombo(combo) {
  return !/^(Ctrl|Alt)\+/.test(combo) && !/^F\d+$/.test(combo) && !/^Shift\+F\d+$/.test(combo);
}

// An open ribbon menu takes the letters shown beside its entries.
function runOpenMenuEntry(letter) {
  const menu = document.querySelector('.ribbon-dropdown.open');
  if (!menu) return false;
  const entry = [...menu.querySelectorAll('.dropdown-entry')].find((e) => {
    const key = e.querySelector('.entry-key');
    return key && key.dataset.keyAction === undefined && key.textContent.trim().toUpperCase() === letter;
  });
  if (!entry) return false;
  // As a pointer click: the entry runs and its ribbon item closes the menu.
  entry.click();
  return true;
}

function anyDialogOpen() {
  return document.querySelector('.modal-overlay.open') !== null;
}

function keyStep(event) {
  const inField = isTypingTarget(document.activeElement);
  const key = event.key;

  if (handleKeybindListeningInput(event)) return 'consumed';

  const quit = byId('quit-modal');
  if (quit && quit.classList.contains('open')) {
    if (key === 'y' || key === 'Y' || key === 'Enter') {
      confirmAppQuit();
      return 'acted';
    }
    if (key === 'n' || key === 'N' || key === 'Escape') {
      closeModal('quit-modal');
      return 'acted';
    }
  }

  if (key === 'Escape') {
    if (document.activeElement && document.activeElement.id === 'calc-input') toggleCalculator();
    else navigateBackOrQuit();
    return 'acted';
  }

  // Alt+S opens the assistant wherever the focus is.
  if (event.altKey && (key === 's' || key === 'S')) {
    openSmartEntryModal();
    return 'acted';
  }

  const letter = eventLetter(event);
  if (event.altKey && !event.ctrlKey && !event.metaKey && letter && ALT_RIBBON_MENUS[letter]) {
    toggleRibbonMenu(ALT_RIBBON_MENUS[letter]);
    return 'acted';
  }

  if (!inField && !event.ctrlKey && !event.metaKey && !event.altKey && letter && runOpenMenuEntry(letter)) return 'acted';

  // The key table: the first action, in the table's order, bound to the
  // combo. Plain keys and the keys marked so act outside fields only.
  const combo = formatKeyEventToKeybind(event);
  if (combo) {
    const action = actionForCombo(combo);
    const def = action ? actionDef(action) : null;
    const blocked = inField && (isPlainKeyCombo(combo) || (def && def.outsideFields));
    if (def && !blocked && dispatchKeybindAction(action)) return 'acted';
  }

  if (!inField && !event.ctrlKey && !event.metaKey && !event.altKey && isViewDisplayed('gateway') && !anyDialogOpen()) {
    const run = GATEWAY_LETTERS[letter];
    if (run && event.key.length === 1 && run()) return 'gateway';
  }
  return null;
}

function handleGlobalKeydown(event) {
  const outcome = keyStep(event);
  // The gateway letters leave the browser its own handling of the key.
  if (outcome === 'acted') event.preventDefault();
}

function setupKeyboardShortcuts() {
  window.addEventListener('keydown', handleGlobalKeydown);
}

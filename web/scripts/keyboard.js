// The page's one key dispatcher. Its steps run in a fixed order and the
// first that acts ends the handling; a step acts only when the screen it
// opens is there, so every other key stays the browser's.
const ALT_RIBBON_MENUS = {
  K: 'ribbon-company', Y: 'ribbon-data', Z: 'ribbon-exchange', O: 'ribbon-import',
  E: 'ribbon-export', M: 'ribbon-share', P: 'ribbon-print',
};
const ALT_DIALOGS = { B: openBackupCompanyModal, R: openRestoreCompanyModal };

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
  if (event.altKey && !event.ctrlKey && !event.metaKey && letter) {
    if (ALT_RIBBON_MENUS[letter]) {
      toggleRibbonMenu(ALT_RIBBON_MENUS[letter]);
      return 'acted';
    }
    if (ALT_DIALOGS[letter]) {
      ALT_DIALOGS[letter]();
      return 'acted';
    }
  }

  if (event.ctrlKey && !event.altKey && letter === 'N') {
    toggleCalculator();
    return 'acted';
  }

  if (!inField && event.ctrlKey && !event.altKey && !event.metaKey) {
    if (letter === 'V') {
      openDataIntegrityModal();
      return 'acted';
    }
    if (letter === 'S') {
      openSplitCompanyModal();
      return 'acted';
    }
  }

  if (key === 'F2') {
    openPeriodModal();
    return 'acted';
  }
  if (key === 'F3') {
    openSelectCompanyModal();
    return 'acted';
  }

  const combo = formatKeyEventToKeybind(event);
  if (combo && !(inField && isPlainKeyCombo(combo))) {
    const action = actionForCombo(combo);
    if (action && dispatchKeybindAction(action)) return 'acted';
  }

  // Voucher-entry keys that no keybind names (F10, Alt+C, Ctrl+A, ...).
  if (handleEntryShortcut(event)) return 'acted';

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

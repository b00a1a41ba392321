// Esc: close the top dialog, else step back through the views, else leave
// the program by the user's exit preference.
const ESC_PRESS_RULES = {
  double_esc: { windowMs: 1000, presses: 2 },
  triple_esc: { windowMs: 1400, presses: 3 },
};

function navigateBackOrQuit() {
  const open = document.querySelectorAll('.modal-overlay.open');
  if (open.length > 0) {
    // Document order decides, not the order of opening.
    open[open.length - 1].classList.remove('open');
    return;
  }
  if (!isViewDisplayed('gateway')) {
    if (navigationHistory.length > 1) {
      navigationHistory.pop();
      openView(navigationHistory[navigationHistory.length - 1] || 'gateway', true);
    } else {
      openView('gateway');
    }
    return;
  }
  const preference = storageGet('zelvora_exit_pref', 'prompt');
  const rule = ESC_PRESS_RULES[preference];
  if (!rule) {
    openQuitModal();
    return;
  }
  const now = Date.now();
  lastEscTimestamps.push(now);
  lastEscTimestamps = lastEscTimestamps.filter((t) => now - t <= rule.windowMs);
  if (lastEscTimestamps.length >= rule.presses) {
    confirmAppQuit();
  } else if (preference === 'double_esc') {
    showToast('Press Esc once more to Exit Zelvora', 'info');
  } else {
    const left = rule.presses - lastEscTimestamps.length;
    showToast('Press Esc ' + left + ' more time' + (left > 1 ? 's' : '') + ' to Exit', 'info');
  }
}

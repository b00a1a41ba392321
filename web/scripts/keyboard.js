// The page's key dispatcher. It answers the quit dialog's keys and runs the
// Esc chain; the other shortcuts join it with the screens they open.
function handleGlobalKeydown(event) {
  const quit = byId('quit-modal');
  if (quit && quit.classList.contains('open')) {
    if (event.key === 'y' || event.key === 'Y' || event.key === 'Enter') {
      event.preventDefault();
      confirmAppQuit();
      return;
    }
    if (event.key === 'n' || event.key === 'N' || event.key === 'Escape') {
      event.preventDefault();
      closeModal('quit-modal');
      return;
    }
  }
  if (event.key === 'Escape') {
    event.preventDefault();
    navigateBackOrQuit();
    return;
  }
  callPageFunction('handleEntryShortcut', event);
}

function setupKeyboardShortcuts() {
  window.addEventListener('keydown', handleGlobalKeydown);
}

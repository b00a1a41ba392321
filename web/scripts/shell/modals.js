// Dialog overlays: open while they carry the class `open`.

function openModal(id) {
  const overlay = byId(id);
  if (overlay) overlay.classList.add('open');
}

function closeModal(id) {
  byId(id).classList.remove('open');
}

function openQuitModal() {
  openModal('quit-modal');
  const yes = byId('btn-quit-yes');
  if (yes) yes.focus();
}

async function confirmAppQuit() {
  saveSessionState();
  showToast('State safely saved. Closing Zelvora...', 'info');
  try {
    await apiRequest('POST', '/api/app/quit');
  } catch (e) {
    // The program may already be gone; the window closes either way.
  }
  window.close();
}

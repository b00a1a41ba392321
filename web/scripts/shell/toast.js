// Short notices at the corner of the page, fading out by themselves.
const TOAST_SHOW_MS = 3500;
const TOAST_FADE_MS = 300;

function showToast(msg, type = 'success') {
  const box = byId('toast-box');
  if (!box) return;
  const toast = document.createElement('div');
  toast.className = 'toast';
  toast.style.background = type === 'error' ? '#DC2626' : '#059669';
  toast.textContent = msg == null ? '' : String(msg);
  box.appendChild(toast);
  // Lay the hidden state out first so the change below animates.
  void toast.offsetHeight;
  requestAnimationFrame(() => toast.classList.add('shown'));
  setTimeout(() => {
    toast.classList.remove('shown');
    setTimeout(() => toast.remove(), TOAST_FADE_MS);
  }, TOAST_SHOW_MS);
}

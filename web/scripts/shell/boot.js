// Start-up, once the document has been parsed.
async function bootPage() {
  initSmartEntry();
  initTheme();
  initCustomSettings();

  try {
    if (screen.availWidth && screen.availHeight) {
      window.moveTo(0, 0);
      window.resizeTo(screen.availWidth, screen.availHeight);
    }
  } catch (e) {
    // Only an application window may move itself; a tab stays as it is.
  }

  // Only what the first screen and the dialogs opened from it need; each
  // screen reads its own figures when it is opened.
  await loadCompany();
  await Promise.all([loadMasters(), refreshSidebarStats()]);

  setupKeyboardShortcuts();
  setupDropZone();
  setupSearchDropdownDismiss();
  loadInvoiceTemplateConfig();

  restoreSessionState();

  if (isNarrowLayout()) closeMobileDrawer();
}

window.addEventListener('resize', () => {
  closeMobileDrawer();
  if (!isNarrowLayout() && storageGet('zelvora_active_view', 'gateway') === 'gateway') {
    toggleLeftPanel(false);
  }
});

window.addEventListener('beforeunload', saveSessionState);

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', bootPage);
} else {
  bootPage();
}

// Runs before the body is drawn, so a dark page never flashes light first.
(function () {
  try {
    var mode = localStorage.getItem('zelvora_theme_mode') || 'system';
    var dark = mode === 'dark' ||
      (mode !== 'light' && window.matchMedia('(prefers-color-scheme: dark)').matches);
    document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
  } catch (e) {
    // No storage: stay light.
  }
})();

// The look of the page: the system, dark or light theme, kept across visits.
const THEME_MODES = ['system', 'dark', 'light'];

function systemDarkQuery() {
  return window.matchMedia('(prefers-color-scheme: dark)');
}

function applySystemTheme(isDark) {
  document.documentElement.setAttribute('data-theme', isDark ? 'dark' : 'light');
}

function applyThemeMode(mode) {
  if (mode === 'dark' || mode === 'light') {
    document.documentElement.setAttribute('data-theme', mode);
  } else {
    applySystemTheme(systemDarkQuery().matches);
  }
  const selector = byId('theme-selector');
  if (selector && selector.value !== mode && THEME_MODES.includes(mode)) selector.value = mode;
}

function setThemeMode(mode) {
  currentThemeMode = THEME_MODES.includes(mode) ? mode : 'system';
  storageSet('zelvora_theme_mode', currentThemeMode);
  applyThemeMode(currentThemeMode);
}

function initTheme() {
  const stored = storageGet('zelvora_theme_mode', 'system');
  currentThemeMode = THEME_MODES.includes(stored) ? stored : 'system';
  const selector = byId('theme-selector');
  if (selector) selector.value = currentThemeMode;
  applyThemeMode(currentThemeMode);
  systemDarkQuery().addEventListener('change', (event) => {
    if (currentThemeMode === 'system') applySystemTheme(event.matches);
  });
}

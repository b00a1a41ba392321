// Small DOM helpers. Values that come from replies, caches or typing only
// ever reach the page through textContent, value or DOM attributes.

function byId(id) {
  return document.getElementById(id);
}

function setText(id, text) {
  const node = byId(id);
  if (node) node.textContent = text == null ? '' : String(text);
}

function storageGet(key, fallback) {
  try {
    const value = localStorage.getItem(key);
    return value === null ? fallback : value;
  } catch (e) {
    return fallback;
  }
}

function storageSet(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    // Private windows and full quotas refuse writes; the page works on.
  }
}

function isNarrowLayout() {
  return window.matchMedia('(max-width: ' + NARROW_LAYOUT_MAX_WIDTH + 'px)').matches;
}

function storageRemove(key) {
  try {
    localStorage.removeItem(key);
  } catch (e) {
    // As for writes: a refused removal leaves the page working.
  }
}

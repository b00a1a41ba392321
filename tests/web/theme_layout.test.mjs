import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ledgerIds, postVoucher } from './report_helpers.mjs';
import { BASE_URL, startApp, openBootedPage, waitForBoot, assertNoPageProblems, screenshotDir } from './harness.mjs';

let env;
before(async () => { env = await startApp({ colorScheme: 'light' }); });
after(async () => { if (env) await env.close(); });

// Records every setting of the theme attribute (and whether the body existed
// yet) and the colours of the first animation frame, before any paint.
const FIRST_PAINT_PROBE = () => {
  window.__themeWrites = [];
  const original = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (name, value) {
    if (this === document.documentElement && name === 'data-theme') {
      window.__themeWrites.push({ value, bodyParsed: document.body !== null });
    }
    return original.call(this, name, value);
  };
  requestAnimationFrame(() => {
    const root = getComputedStyle(document.documentElement);
    window.__firstFrame = {
      theme: document.documentElement.getAttribute('data-theme'),
      background: document.body ? getComputedStyle(document.body).backgroundColor : null,
      bgVariable: root.getPropertyValue('--bg-main').trim(),
    };
  });
};

test('a saved dark theme is applied before the first paint, whatever the system scheme', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#theme-selector').selectOption('dark');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_theme_mode')), 'dark');

  const fresh = await env.browser.context.newPage();
  await fresh.addInitScript(FIRST_PAINT_PROBE);
  await fresh.goto(BASE_URL + '/');
  await waitForBoot(fresh);
  const probe = await fresh.evaluate(() => ({ writes: window.__themeWrites, frame: window.__firstFrame }));
  assert.deepEqual(probe.writes[0], { value: 'dark', bodyParsed: false });
  assert.equal(probe.frame.theme, 'dark');
  assert.equal(probe.frame.bgVariable.toUpperCase(), '#0B0F19');
  if (probe.frame.background !== null) assert.equal(probe.frame.background, 'rgb(11, 15, 25)');
  assert.equal(await fresh.locator('#theme-selector').inputValue(), 'dark');

  // A fixed light mode ignores a dark system scheme.
  await fresh.locator('#theme-selector').selectOption('light');
  await fresh.emulateMedia({ colorScheme: 'dark' });
  await fresh.reload();
  await waitForBoot(fresh);
  assert.equal(await fresh.evaluate(() => document.documentElement.dataset.theme), 'light');
  await fresh.close();
  assertNoPageProblems(assert, env.browser);
});

async function layoutAt(page, width) {
  await page.setViewportSize({ width, height: 800 });
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      narrowByScript: isNarrowLayout(),
      pulseButton: shown('btn-mobile-pulse'),
      modeButtons: shown('top-modes'),
      bottomBarPosition: getComputedStyle(document.getElementById('bottom-bar')).position,
    };
  });
}

test('860 px wide is the narrow layout and 861 px the wide one, in the styles and the scripts', async () => {
  const page = await openBootedPage(env.browser);
  assert.deepEqual(await layoutAt(page, 860), {
    narrowByScript: true, pulseButton: true, modeButtons: false, bottomBarPosition: 'fixed',
  });
  // The closed drawer slides out of view.
  await page.waitForFunction(() => document.getElementById('left-panel').getBoundingClientRect().right <= 0);
  // In the narrow layout the sidebar toggle opens the drawer; its backdrop closes it.
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('mobile-drawer-open')), true);
  assert.equal(await page.locator('#mobile-drawer-backdrop').evaluate((b) => b.classList.contains('active')), true);
  await page.mouse.click(800, 400);
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('mobile-drawer-open')), false);

  assert.deepEqual(await layoutAt(page, 861), {
    narrowByScript: false, pulseButton: false, modeButtons: true, bottomBarPosition: 'static',
  });
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.getBoundingClientRect().left), 0);
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('collapsed')), true);
  assert.equal(await page.locator('#panel-toggle-indicator').textContent(), '▶');
  assertNoPageProblems(assert, env.browser);
});

test('growing the window past 860 px closes the drawer and shows the panel again only at the gateway', async () => {
  const page = await openBootedPage(env.browser);
  const panel = () => page.locator('#left-panel').evaluate((p) => ({
    collapsed: p.classList.contains('collapsed'),
    drawerOpen: p.classList.contains('mobile-drawer-open'),
  }));
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.deepEqual(await panel(), { collapsed: true, drawerOpen: false });

  await page.setViewportSize({ width: 700, height: 800 });
  await page.evaluate(() => toggleMobileDrawer(true));
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => !document.getElementById('left-panel').classList.contains('collapsed'));
  assert.deepEqual(await panel(), { collapsed: false, drawerOpen: false });

  await page.evaluate(() => openView('pnl'));
  await page.setViewportSize({ width: 1100, height: 800 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  assert.deepEqual(await panel(), { collapsed: true, drawerOpen: false });
  assertNoPageProblems(assert, env.browser);
});

// Where the last cell of the first body row ends once its panel is scrolled
// as far right as it goes, against the window's width; and whether the page
// itself scrolls sideways.
const lastColumnReach = (page, bodyId) => page.evaluate((id) => {
  const body = document.getElementById(id);
  const row = body.rows[0];
  const cell = row.cells[row.cells.length - 1];
  for (let box = body.parentElement; box; box = box.parentElement) box.scrollLeft = box.scrollWidth;
  return {
    cellRight: Math.round(cell.getBoundingClientRect().right),
    cellWidth: Math.round(cell.getBoundingClientRect().width),
    window: window.innerWidth,
    pageScrollsSideways: document.documentElement.scrollWidth > window.innerWidth,
  };
}, bodyId);

test('on a 390 px phone every register keeps its amounts reachable and voucher fields keep their labels', async () => {
  const id = await ledgerIds();
  const party = id['Dhanvek Stores Delhi'];
  await postVoucher({ type: 'Sales', number: 'PH-1', date: '2026-04-05', party, debit: party,
    credit: id['Sales Account (18% GST)'], amount: 10500000.5, narration: 'A long narration that a phone has to fit somewhere' });
  const phone = await env.browser.context.newPage();
  await phone.setViewportSize({ width: 390, height: 844 });
  await phone.goto(BASE_URL + '/');
  await waitForBoot(phone);
  const shots = screenshotDir();
  const registers = [
    ['daybook', 'daybook-table-body', 6],
    ['trialbalance', 'tb-table-body', 3],
    ['outstandings', 'outstandings-table-body', 6],
  ];
  for (const [view, bodyId, amountColumn] of registers) {
    await phone.evaluate((v) => openView(v), view);
    await phone.waitForFunction((id) => {
      const row = document.getElementById(id).rows[0];
      return row && row.cells.length > 1;
    }, bodyId);
    await phone.screenshot({ path: join(shots, `phone-390-${view}.png`) });
    const amounts = await phone.evaluate(([id, n]) => [...document.getElementById(id).rows[0].cells].slice(n - 1, n + 1)
      .map((c) => c.textContent).join(' '), [bodyId, amountColumn]);
    assert.match(amounts, /₹[\d,]+\.\d\d/, `${view}: the amount columns hold money`);
    const reach = await lastColumnReach(phone, bodyId);
    await phone.screenshot({ path: join(shots, `phone-390-${view}-scrolled.png`) });
    assert.ok(reach.cellWidth > 0 && reach.cellRight <= reach.window, `${view}: the last column scrolls into view (${JSON.stringify(reach)})`);
    assert.equal(reach.pageScrollsSideways, false, `${view}: only the table's panel scrolls sideways`);
  }

  await phone.evaluate(() => openView('dashboard'));
  await phone.waitForFunction(() => document.getElementById('dash-total-sales').textContent !== '₹0.00');
  await phone.screenshot({ path: join(shots, 'phone-390-dashboard.png') });
  assert.equal(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);

  await phone.evaluate(() => openVoucherModal('Sales'));
  await phone.screenshot({ path: join(shots, 'phone-390-voucher.png') });
  const unlabelled = await phone.evaluate(() => [...document.querySelectorAll('#voucher-modal input, #voucher-modal select, #voucher-modal textarea')]
    .filter((field) => field.offsetParent !== null)
    .filter((field) => {
      const own = field.closest('label');
      const text = own ? own.querySelector('.vch-item-label') : null;
      const shown = text && getComputedStyle(text).display !== 'none' && text.textContent.trim() !== '';
      const byFor = field.id && document.querySelector('label[for="' + field.id + '"]');
      return !shown && !(byFor && byFor.offsetParent !== null) && !field.closest('.vch-drcr-line') && field.id !== 'vch-entry-mode';
    })
    .map((field) => field.className || field.id));
  assert.deepEqual(unlabelled, [], 'every shown voucher field has a shown label');
  await phone.close();
  assertNoPageProblems(assert, env.browser);
});

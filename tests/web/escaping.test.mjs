import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openBootedPage, apiJson, assertNoPageProblems } from './harness.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const MARKUP = '<img src=x onerror=alert(1)>';

test('names holding markup are shown as literal text in the side panel and the selects', async () => {
  const { data: groups } = await apiJson('GET', '/api/groups');
  const debtors = groups.find((g) => g.name === 'Sundry Debtors');
  const created = await apiJson('POST', '/api/ledgers', {
    name: MARKUP, group_id: debtors.id, opening_balance: 0, is_debit: true, registration_type: 'Unregistered',
  });
  assert.equal(created.status, 200, JSON.stringify(created.data));
  const { data: company } = await apiJson('GET', '/api/company');
  const renamed = await apiJson('POST', '/api/company', { ...company, name: MARKUP });
  assert.equal(renamed.status, 200, JSON.stringify(renamed.data));

  const page = await openBootedPage(env.browser);
  assert.equal(await page.locator('#ctx-comp-name').textContent(), MARKUP);
  const options = await page.evaluate((markup) => ['vch-party-select', 'av-ledger-1', 'av-ledger-2']
    .map((id) => [...document.getElementById(id).options].find((o) => o.text.startsWith(markup))?.text), MARKUP);
  assert.deepEqual(options, [`${MARKUP} (Sundry Debtors)`, MARKUP, MARKUP]);
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#ctx-comp-name *').length), 0);
  // The harness also fails on any alert the markup might have raised.
  assertNoPageProblems(assert, env.browser);
});

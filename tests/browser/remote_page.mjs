// SPDX-License-Identifier: GPL-3.0-or-later
// The remote's page in a real Chromium at phone size, against a running frame:
//   node remote_page.mjs http://HOST:PORT/?pair=CODE [--shots DIR]
// It pairs with the code, drives the show from the page and reads the API
// back to see the frame followed. CHROMIUM names the browser to drive.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
let shots = '';
const shotsAt = args.indexOf('--shots');
if (shotsAt >= 0) {
  shots = args[shotsAt + 1] || '';
  args.splice(shotsAt, 2);
}
if (args.length !== 1 || !/[?&]pair=/.test(args[0]) || (shotsAt >= 0 && !shots)) {
  console.error('usage: remote_page.mjs http://HOST:PORT/?pair=CODE [--shots DIR]');
  process.exit(2);
}
const pairing = args[0];
const origin = new URL(pairing).origin;
if (shots) fs.mkdirSync(shots, { recursive: true });

const phone = {
  viewport: { width: 360, height: 740 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
  locale: 'fr-FR',
  reducedMotion: 'reduce',  // no fade caught halfway in a screenshot
};
const wait = { timeout: 15000 };

let failures = 0;
async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failures++;
    console.log(`not ok - ${name}\n  ${String(error?.message ?? error).split('\n').join('\n  ')}`);
  }
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}
async function shoot(page, name, fullPage = false) {
  if (shots) await page.screenshot({ path: path.join(shots, name), fullPage });
}

// The API as the page calls it, to see what the frame itself says.
async function api(token, method, route, body) {
  const response = await fetch(origin + route, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, json: text ? JSON.parse(text) : null };
}
async function until(read, accept, what) {
  const end = Date.now() + wait.timeout;
  let last;
  for (;;) {
    last = await read();
    if (accept(last)) return last;
    if (Date.now() > end) throw new Error(`${what}: still ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  // Chromium's sandbox refuses to start as root (containers, CI).
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
const context = await browser.newContext(phone);
const page = await context.newPage();
const pageErrors = [];
page.on('pageerror', (error) => pageErrors.push(error.message));
const shown = page.locator('#picture');
let token = '';
// The page names the picture the frame says it shows (read again while a
// running show moves on between the two readings).
const showsTheFramesPicture = () =>
  until(
    async () => [await shown.textContent(), (await api(token, 'GET', '/api/state')).json.picture],
    ([page, frame]) => page === frame,
    'the page and the frame',
  );

await check('the pairing address pairs the phone and shows the picture', async () => {
  await page.goto(pairing);
  await page.locator('#remote').waitFor({ state: 'visible', ...wait });
  await page.waitForFunction(() => document.getElementById('state').textContent !== '', null, wait);
  token = await page.evaluate(() => localStorage.getItem('kalivue.token'));
  expect(token, 'no token kept');
  expect(!page.url().includes('pair='), `the code stays in the address: ${page.url()}`);
  await showsTheFramesPicture();
  await page.waitForFunction(() => document.getElementById('thumbnail').naturalWidth > 0, null, wait);
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  expect(overflow <= 0, `the page is ${overflow} px wider than the phone`);
  await shoot(page, 'paired.png');
});

await check('Pause, Suivante and Lecture drive the show and the page follows', async () => {
  expect(token, 'not paired');
  await page.getByRole('button', { name: 'Pause' }).tap();
  await page.getByRole('button', { name: 'Lecture' }).waitFor(wait);
  expect((await page.locator('#state').textContent()) === 'En pause', 'the state is not "En pause"');
  const before = await shown.textContent();
  const thumbnail = await page.locator('#thumbnail').getAttribute('src');
  await page.getByRole('button', { name: 'Suivante' }).tap();
  await page.waitForFunction((name) => document.getElementById('picture').textContent !== name, before, wait);
  await showsTheFramesPicture();
  await page.waitForFunction(
    (old) => {
      const img = document.getElementById('thumbnail');
      return img.getAttribute('src') !== old && img.complete && img.naturalWidth > 0;
    },
    thumbnail,
    wait,
  );
  await shoot(page, 'next.png');
  await page.getByRole('button', { name: 'Lecture' }).tap();
  await page.getByRole('button', { name: 'Pause' }).waitFor(wait);
  await until(() => api(token, 'GET', '/api/state'), (answer) => answer.json.state === 'running', 'the show');
});

await check('a delay chosen in the page is the show\'s', async () => {
  expect(token, 'not paired');
  const { json: choices } = await api(token, 'GET', '/api/choices');
  const delay = choices.find((choice) => choice.key === 'delay');
  expect(delay, 'no delay among the choices');
  const { json: state } = await api(token, 'GET', '/api/state');
  const other = delay.values.find((value) => value.value !== state.choices.delay);
  expect(other, 'a single delay to choose from');
  const select = page.locator('select[data-key="delay"]');
  await select.scrollIntoViewIfNeeded();
  await select.selectOption(other.value);
  await until(() => api(token, 'GET', '/api/state'), (answer) => answer.json.choices.delay === other.value, 'the delay');
  await page.waitForFunction(() => document.getElementById('link').classList.contains('live'), null, wait);
  expect((await select.inputValue()) === other.value, 'the page went back to another delay');
  await shoot(page, 'settings.png', true);
});

await check('a value the frame refuses is dropped with its reason', async () => {
  expect(token, 'not paired');
  const { json: choices } = await api(token, 'GET', '/api/choices');
  const free = choices.find((choice) => choice.free);
  if (!free) return console.log('  (no free choice to try)');
  const wrong = 'pas une heure';
  const refused = await api(token, 'PUT', `/api/choices/${encodeURIComponent(free.key)}`, { value: wrong });
  expect(refused.status === 400 && refused.json?.error, `the frame answered ${refused.status} to "${wrong}"`);
  const field = page.locator(`input[data-key="${free.key}"]`);
  await field.fill(wrong);
  await field.locator('xpath=..').getByRole('button', { name: 'Appliquer' }).tap();
  const toast = page.locator('#toast.shown.error');
  await toast.waitFor(wait);
  expect((await toast.textContent()) === refused.json.error, `says "${await toast.textContent()}"`);
  await shoot(page, 'refused.png');
});

// Without a token, or with one the frame no longer knows, the page says how to pair.
for (const [name, stale] of [
  ['a phone never paired', null],
  ['a phone whose token the frame does not know', 'not-a-token'],
]) {
  await check(`${name} is told to scan the frame's code`, async () => {
    const other = await browser.newContext(phone);
    if (stale) await other.addInitScript((value) => localStorage.setItem('kalivue.token', value), stale);
    const fresh = await other.newPage();
    fresh.on('pageerror', (error) => pageErrors.push(error.message));
    await fresh.goto(origin + '/');
    await fresh.locator('#pairing').waitFor({ state: 'visible', ...wait });
    const text = await fresh.locator('#pairing').textContent();
    expect(text.includes('Télécommande') && text.includes('scannez'), `says "${text}"`);
    if (stale) {
      await fresh.waitForFunction(() => localStorage.getItem('kalivue.token') === null, null, wait);
      await shoot(fresh, 'unpaired.png');
    }
    await other.close();
  });
}

await check('the page threw no error', async () => expect(pageErrors.length === 0, pageErrors.join('\n')));

await browser.close();
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

// The browser build played in Debian's chromium, headless, as a phone: 390 x 844 CSS pixels at a
// pixel ratio of 3, touch only. The page is served from build/web/ on localhost. The test finds
// what to touch through window.quadrille (where, placement) and reads the game's state dump, as
// the scenario scripts do; screenshots go to build/web-test/.
//
//   node --test tests/web/    (make web-test; QUADRILLE_CHROMIUM names another browser)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {serve} from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web');
const shots = path.join(root, 'build/web-test');
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

function findChromium() {
  if (process.env.QUADRILLE_CHROMIUM) return process.env.QUADRILLE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium), or set QUADRILLE_CHROMIUM');
}

// No background traffic (this machine's network is closed); WebGL through SwiftShader, as on a
// machine without a GPU.
const ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
              '--enable-unsafe-swiftshader'];

let server, base, profile, context, page, cdp;
const errors = [];

async function launch() {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args: ARGS, ...PHONE});
  page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  cdp = await context.newCDPSession(page);
}

const dump = async () => JSON.parse(await page.evaluate(() => window.quadrille.dumpState()));
const where = (target) => page.evaluate((t) => window.quadrille.where(t), target);
const shot = (name) => page.screenshot({path: path.join(shots, name)});

// Resolves with the dump once `ok(dump)` holds, checking once a frame; fails after `ms`.
async function until(ok, what, ms = 15000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await dump();
    if (ok(last)) return last;
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  assert.fail(`${what}: not within ${ms} ms; last state ${JSON.stringify(last).slice(0, 400)}`);
}

// Waits for the page's game: the script loaded, main running, window.quadrille there.
async function open(url = base) {
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.quadrille, null, {timeout: 60000, polling: 100});
  const d = await until((s) => s.windows.includes('Panel_Start') && s.boardLevel !== undefined,
                        'the start screen');
  return {dump: d, ms: Date.now() - started};
}

// One finger: down, moved along the line frame by frame, up.
async function touchDrag(from, to, steps = 12, extra = null) {
  const point = (p, id = 0) => ({x: p.x, y: p.y, id});
  const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(from)]});
  await frame();
  for (let i = 1; i <= steps; ++i) {
    const p = {x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps};
    const points = [point(p)];
    if (extra) points.push(point(extra(i), 1));
    await cdp.send('Input.dispatchTouchEvent', {type: i === 1 && extra ? 'touchStart' : 'touchMove',
                                               touchPoints: points});
    await frame();
  }
  if (extra) {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [point(to)]});
    await frame();
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await frame();
  await frame();
}

async function tap(target) {
  const at = await where(target);
  await page.touchscreen.tap(at.x, at.y);
}

const filled = (d) => d.board.flat().filter((v) => v !== 0).length;
const count = (d, name) => (d.events || []).filter((e) => (e.name || e) === name).length;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'quadrille.wasm')), 'no page in build/web: run make web first');
  fs.mkdirSync(shots, {recursive: true});
  server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quadrille-chromium-'));
  await launch();
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
});

test('the start screen fills the phone\'s screen at its pixel ratio', async (t) => {
  const {dump: d, ms} = await open();
  t.diagnostic(`load to start screen: ${ms} ms`);
  assert.deepEqual(d.windows, ['Panel_Start']);
  assert.equal(d.coins, 200);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {w: c.width, h: c.height, cssW: r.width, cssH: r.height};
  });
  assert.deepEqual(canvas, {w: 390 * 3, h: 844 * 3, cssW: 390, cssH: 844});
  await shot('start.png');
});

test('a touch unlocks the sound', async () => {
  // Headless chromium lets sound start untouched; a phone does not: as a phone's, the sound waits.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
  await page.touchscreen.tap(195, 800);  // the backdrop, away from every button
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, {timeout: 5000});
});

test('a tap is one click: the coin button opens one coin window', async () => {
  const before = await dump();
  await tap('Panel_Start/CoinBtn');
  const d = await until((s) => s.windows.includes('Panel_Coin'), 'the coin window');
  assert.equal(count(d, 's_gold_pop') - count(before, 's_gold_pop'), 1);
  await page.waitForTimeout(600);  // the window's opening animation
  await shot('popup-coin.png');
  await tap('Panel_Coin/CloseBtn');
  await until((s) => !s.windows.includes('Panel_Coin'), 'the coin window closed');
});

test('the settings, in English and in Chinese', async () => {
  await tap('Panel_Start/SettingBtn');
  await until((s) => s.windows.includes('Panel_Setting'), 'the settings');
  await page.waitForTimeout(600);
  await shot('settings-en.png');
  await tap('Panel_Setting/LanguageBtn');
  const d = await until((s) => s.language === 'c_chs', 'Chinese');
  assert.equal(d.language, 'c_chs');
  await page.waitForTimeout(300);
  await shot('settings-zh.png');
  await tap('Panel_Setting/CloseBtn');
  await until((s) => !s.windows.includes('Panel_Setting'), 'the settings closed');
});

test('a tap on the play button starts level 1', async () => {
  await tap('Panel_Start/LevelBtn');
  const d = await until((s) => s.windows.includes('Panel_Game') && s.boardLevel === 1, 'level 1');
  assert.equal(d.levelID, 1);
  // The level's guide comes up once its intro has gone.
  await until((s) => s.tutorial && s.tutorial.state === 'running' && s.tutorial.hand, 'the guide');
  await shot('level-1.png');
});

test('a touch drag places a piece; a second finger changes nothing', async () => {
  const before = await dump();
  const [row, col] = before.tutorial.hand;
  const slot = before.tutorial.draggable[0];
  const {from, to} = await page.evaluate(([s, r, c]) => window.quadrille.placement(s, r, c), [slot, row, col]);
  // A second finger lands on another piece and wanders while the first drags.
  const other = await page.evaluate(() => window.quadrille.placement(0, 0, 0).from);
  await touchDrag(from, to, 12, (i) => ({x: other.x + i * 3, y: other.y - i * 10}));
  // The guide takes the piece only on its own cells: the drop landed where the finger aimed.
  const d = await until((s) => s.tray[slot] === null, 'the piece taken from the tray');
  assert.notDeepEqual(d.board, before.board);
  assert.deepEqual(d.tray[0], before.tray[0], 'the second finger moved nothing');
  await page.waitForTimeout(500);
  await shot('level-1-placed.png');
});

test('the skin window re-skins the board at once', async () => {
  assert.equal((await dump()).skin, 1);
  await tap('Panel_Game/SkinMenuBtn');
  await until((s) => s.windows.includes('Panel_Skin'), 'the skin window');
  await tap('Panel_Skin/SkinBtn1');
  await until((s) => s.skin === 0, 'the other skin');
  await tap('Panel_Skin/CloseBtn');
  await until((s) => !s.windows.includes('Panel_Skin'), 'the skin window closed');
  await page.waitForTimeout(400);
  await shot('level-1-other-skin.png');
});

test('the back button does what the back key does: it pauses the level', async () => {
  await page.goBack();  // the entry the page pushed at the first touch
  await until((s) => s.windows.includes('Panel_Setting'), 'the pause settings');
  await tap('Panel_Setting/CloseBtn');
  await until((s) => !s.windows.includes('Panel_Setting'), 'the settings closed');
});

// After a reload or a restart: the language and the skin chosen, and the level as it was left.
async function expectProgressKept(before) {
  const {dump: d} = await open();
  assert.equal(d.language, 'c_chs');
  assert.equal(d.skin, 0);
  await tap('Panel_Start/LevelBtn');
  const back = await until((s) => s.boardLevel === 1 && filled(s) > 0, 'the level as it was left');
  assert.deepEqual(back.board, before.board);
}

test('a reload keeps the progress', async () => {
  await expectProgressKept(await dump());
});

test('a browser restart keeps the progress', async () => {
  const before = await dump();
  await context.close();
  await launch();
  await expectProgressKept(before);
});

test('offline, a reload starts the game from the service worker\'s cache', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller, null, {timeout: 10000});
  await context.setOffline(true);
  try {
    const {dump: d} = await open();
    assert.deepEqual(d.windows, ['Panel_Start']);
  } finally {
    await context.setOffline(false);
  }
});

test('a new build\'s worker replaces the old cache, and the visit after it plays the new build', async () => {
  const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const old = sw.match(/const CACHE = '([^']+)'/)[1];
  assert.deepEqual(await page.evaluate(() => caches.keys()), [old]);
  const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  server.replace.set('/sw.js', sw.replace(old, 'quadrille-next-build'));
  server.replace.set('/index.html', html.replace('<title>', '<meta name="build" content="next"><title>'));
  try {
    await open();  // the old build still, while the browser finds the new worker
    const end = Date.now() + 15000;
    while ((await page.evaluate(() => caches.keys())).join() !== 'quadrille-next-build') {
      assert.ok(Date.now() < end, 'the new build\'s worker did not take over');
      await page.waitForTimeout(100);
    }
    await open();
    assert.equal(await page.evaluate(() => document.querySelector('meta[name=build]')?.content), 'next');
  } finally {
    server.replace.clear();
  }
});

test('opened on a landscape screen, the game is centred on its backdrop', async () => {
  await page.setViewportSize({width: 844, height: 390});
  try {
    await open();
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return {w: c.width, h: c.height};
    });
    assert.deepEqual(canvas, {w: 844 * 3, h: 390 * 3});
    const play = await where('Panel_Start/LevelBtn');
    assert.ok(Math.abs(play.x - 422) < 5, `the play button at x ${play.x}, not in the middle`);
    await shot('start-landscape.png');
  } finally {
    await page.setViewportSize(PHONE.viewport);
  }
});

test('the page reported no error', () => {
  assert.deepEqual(errors, []);
});

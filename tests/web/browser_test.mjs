// The game in a real browser: Debian's chromium, headless, driven by playwright-core in
// a phone-sized touch context (390 × 844 CSS pixels at device scale 3), WebGL2 on
// SwiftShader. First as a phone on a slow line would meet it: the first visit's
// transfer and its first interactive frame, a second visit's transfer, an offline
// reload that plays the puzzle, and a new version that replaces the cache. Then it
// plays the puzzle by touch, checks what the player sees in the drawn pixels, a lost and
// restored graphics context, the rate control, the saved record across reloads and a
// second tab that takes over saving, the turn screen of a phone on its side, and that
// the console stays free of warnings and errors. Needs build/web/ (bash scripts/web.sh
// --build-only).
//   node tests/web/browser_test.mjs [--out DIR]   (screenshots go to DIR, default build/web-test;
//   HUE_CHROMIUM=PATH picks the browser, else the chromium on PATH)
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve} from '../../scripts/web-serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const outArg = process.argv.indexOf('--out');
const outDir = path.resolve(outArg > 0 ? process.argv[outArg + 1] : path.join(root, 'build/web-test'));
fs.mkdirSync(outDir, {recursive: true});

const BUTTONS = [
  'Puzzle', 'Puzzle/PuzzleCanvas/NextButton', 'UI/MainMenu', 'UI/MainMenu/SettingsButton',
  'UI/MainMenu/SettingsPanel', 'UI/MainMenu/SettingsPanel/SoundToggle', 'UI/MainMenu/SettingsPanel/SoundToggle/On',
  'UI/MainMenu/SettingsPanel/SoundToggle/Off', 'UI/MainMenu/SettingsPanel/CloseButton',
  'UI/MainMenu/SettingsPanel/RateButton', 'UI/MainMenu/SettingsPanel/QuitButton',
];
// The phone line of the first-visit figures: 150 ms round trip, 1.6 Mb/s down, 750 kb/s up.
const SLOW_LINE = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8};
const GOALS = {firstVisitBytes: 0.5e6, secondVisitBytes: 5e3, firstFrameMs: 3000};
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}

// HUE_CHROMIUM names a browser installed elsewhere; else the chromium on PATH.
function chromiumPath() {
  if (process.env.HUE_CHROMIUM) return process.env.HUE_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  } catch {
    throw new Error('chromium is not installed (bash scripts/web-test.sh installs it)');
  }
}

async function probe(page) {
  return page.evaluate((csv) => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [csv])), BUTTONS.join(','));
}

// Waits until the game has played `n` more frames.
async function frames(page, n) {
  const start = (await probe(page)).framesPlayed;
  await page.waitForFunction(
      ([s, k]) => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [''])).framesPlayed >= s + k, [start, n],
      {timeout: 30000});
}

// The drawn colour at CSS points, read right after the game's frame is drawn.
async function colours(page, points) {
  return page.evaluate((pts) => new Promise((resolve) => requestAnimationFrame(() => {
    const src = Module.canvas;
    const c = document.createElement('canvas');
    c.width = src.width;
    c.height = src.height;
    const g = c.getContext('2d', {willReadFrequently: true});
    g.drawImage(src, 0, 0);
    const sx = src.width / src.clientWidth, sy = src.height / src.clientHeight;
    resolve(pts.map(([x, y]) => Array.from(g.getImageData(Math.round(x * sx), Math.round(y * sy), 1, 1).data.slice(0, 3))));
  })), points);
}

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
// A colour's hue and saturation without its brightness.
const chroma = (c) => {
  const sum = c[0] + c[1] + c[2] || 1;
  return c.map((v) => v / sum);
};

async function loadGame(page, url, {reload = false} = {}) {
  if (reload) await page.reload();
  else await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.calledRun && document.getElementById('loading').style.display === 'none',
                             null, {timeout: 60000});
  await frames(page, 10);
}

// Touch drags every piece into a slot, right to left; true when all sit in one.
async function solvePuzzle(page, cdp) {
  const p = await probe(page);
  for (let k = 0; k < p.pieces.length; ++k) {
    await drag(cdp, p.pieces[k].at, p.slots[p.slots.length - 1 - k]);
    await frames(page, 30);
  }
  const after = await probe(page);
  return after.pieces.length > 0 && after.pieces.every((x) => x.attached);
}

// A hash of every pixel of the game's drawn frame.
async function frameHash(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const src = Module.canvas;
    const c = document.createElement('canvas');
    c.width = src.width;
    c.height = src.height;
    const g = c.getContext('2d', {willReadFrequently: true});
    g.drawImage(src, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 0x01000193) >>> 0;
    resolve(h.toString(16));
  })));
}

const shown = (page, id) => page.evaluate((i) => getComputedStyle(document.getElementById(i)).display !== 'none', id);

// A finger's drag through the browser's own touch events.
async function drag(cdp, from, to) {
  const point = ([x, y]) => [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(from)});
  for (let k = 1; k <= 8; ++k) {
    const f = k / 8;
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchMove', touchPoints: point([from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f])});
    await new Promise((r) => setTimeout(r, 30));
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

async function tap(page, at) {
  await page.touchscreen.tap(at[0], at[1]);
  await frames(page, 5);
}

async function savedRecordWritten(page) {
  await page.waitForFunction(() => Module.hueRecord && Module.hueRecord.pending === 0, null, {timeout: 10000});
}

const server = await serve({dir: path.join(root, 'build/web'), port: 0});
const url = `http://127.0.0.1:${server.address().port}/`;
// The visits of a phone that never saw the game run on a copy of the folder of their
// own (another origin, so another service worker), whose worker a new version replaces.
const visitDir = fs.mkdtempSync(path.join(os.tmpdir(), 'hue-web-visit-'));
fs.cpSync(path.join(root, 'build/web'), visitDir, {recursive: true});
const visitServer = await serve({dir: visitDir, port: 0});
const visitUrl = `http://127.0.0.1:${visitServer.address().port}/`;
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
});
const errors = [];
const watch = (page, name) => {
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(`${name}: ${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
};
try {
  // A first visit on a slow phone line: what it downloads, and how soon it can be played.
  const visits = await browser.newContext(PHONE);
  const phone = await visits.newPage();
  watch(phone, 'first visit');
  const phoneCdp = await visits.newCDPSession(phone);
  await phoneCdp.send('Network.enable');
  await phoneCdp.send('Network.emulateNetworkConditions', SLOW_LINE);
  const bytes0 = visitServer.stats.bytes;
  await loadGame(phone, visitUrl);
  const firstFrameMs = await phone.evaluate(() => Module.firstFrameAt);
  check(firstFrameMs > 0 && firstFrameMs <= GOALS.firstFrameMs,
        `first interactive frame on a 150 ms, 1.6 Mb/s line after ${Math.round(firstFrameMs)} ms (goal ${GOALS.firstFrameMs})`);
  console.log(`RATIO web_first_frame_ms ${Math.round(firstFrameMs)} goal <= ${GOALS.firstFrameMs}`);
  // The bar follows the bytes of the script, the code and the fonts alike, to the end.
  const bar = await phone.evaluate(() => ({steps: Module.loadProgress, full: Module.barFullAt, ready: Module.readyAt}));
  check(bar.steps.length > 20 && bar.steps.every((v, i) => i === 0 || v >= bar.steps[i - 1]) &&
            bar.steps[bar.steps.length - 1] === 1 && bar.full <= bar.ready,
        `the loading bar moves with the bytes (${bar.steps.length} steps to the end; full at ${Math.round(bar.full)} ms, ` +
            `the game ready ${Math.round(bar.ready - bar.full)} ms later)`);
  const cached = await phone.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    const t0 = Date.now();
    while (!navigator.serviceWorker.controller && Date.now() - t0 < 10000) await new Promise((r) => setTimeout(r, 50));
    const keys = await caches.keys();
    return {active: !!reg.active, controlled: !!navigator.serviceWorker.controller, keys,
            files: keys.length ? (await (await caches.open(keys[0])).keys()).length : 0};
  });
  const firstBytes = visitServer.stats.bytes - bytes0;
  check(cached.active && cached.controlled && cached.keys.length === 1 && cached.files > 5,
        `the service worker keeps the game (${JSON.stringify(cached)})`);
  check(firstBytes <= GOALS.firstVisitBytes, `a first visit transfers ${firstBytes} bytes, service worker included ` +
        `(goal ${GOALS.firstVisitBytes}; ${visitServer.stats.requests} requests)`);
  console.log(`RATIO web_first_visit_kb ${(firstBytes / 1e3).toFixed(1)} goal <= ${GOALS.firstVisitBytes / 1e3}`);
  const manifest = await phone.evaluate(async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const sizes = await Promise.all(m.icons.map((i) => new Promise((res) => {
      const img = new Image();
      img.onload = () => res(`${img.naturalWidth}x${img.naturalHeight}`);
      img.onerror = () => res('unreadable');
      img.src = i.src;
    })));
    return {...m, drawn: sizes};
  });
  check(manifest.name === 'Hue Rush' && manifest.start_url && ['fullscreen', 'standalone'].includes(manifest.display) &&
            manifest.orientation === 'portrait' && manifest.theme_color && manifest.drawn.includes('192x192') &&
            manifest.drawn.includes('512x512'),
        `the manifest makes the game installable (${manifest.display}, ${manifest.orientation}, icons ${manifest.drawn})`);

  // The second visit asks the network only whether the page changed.
  await phoneCdp.send('Network.emulateNetworkConditions', {...SLOW_LINE, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  const bytes1 = visitServer.stats.bytes;
  const log1 = visitServer.stats.log.length;
  await loadGame(phone, visitUrl, {reload: true});
  await phone.waitForTimeout(1500);  // the worker's own update check comes after the page
  const secondBytes = visitServer.stats.bytes - bytes1;
  check(secondBytes <= GOALS.secondVisitBytes, `a second visit transfers ${secondBytes} bytes (goal ${GOALS.secondVisitBytes}: ` +
        `${visitServer.stats.log.slice(log1).map(([u, s, n]) => `${u} ${s} ${n}`).join(', ')})`);
  console.log(`RATIO web_second_visit_bytes ${secondBytes} goal <= ${GOALS.secondVisitBytes}`);

  // With no network at all the game starts and the puzzle plays.
  await visits.setOffline(true);
  const bytes2 = visitServer.stats.bytes;
  await loadGame(phone, visitUrl, {reload: true});
  const offlinePuzzle = await solvePuzzle(phone, phoneCdp);
  const offline = await probe(phone);
  check(offlinePuzzle && visitServer.stats.bytes === bytes2 && offline.game.phase === 'Puzzle',
        `an offline reload starts the game and the puzzle plays (pieces in slots: ` +
            `${JSON.stringify(offline.pieces.map((x) => x.slot))}, ${visitServer.stats.bytes - bytes2} bytes from the server)`);
  await phone.screenshot({path: path.join(outDir, 'offline-puzzle.png')});
  await visits.setOffline(false);

  // A new version: its worker takes over and leaves only its own cache.
  const swFile = path.join(visitDir, 'sw.js');
  fs.writeFileSync(swFile, fs.readFileSync(swFile, 'utf8').replace(/const VERSION = ["']([0-9a-f]+)["']/, "const VERSION = 'next$1'"));
  for (const ext of ['.br', '.gz']) fs.rmSync(swFile + ext, {force: true});
  const renewed = await phone.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    const t0 = Date.now();
    let keys = [];
    while (Date.now() - t0 < 10000) {
      keys = await caches.keys();
      if (keys.length === 1 && keys[0].includes('next') && reg.active && reg.active.state === 'activated') break;
      await new Promise((r) => setTimeout(r, 100));
    }
    return keys;
  });
  check(renewed.length === 1 && renewed[0].includes('next'), `a new version replaces the cache (${renewed})`);
  await visits.close();

  const context = await browser.newContext(PHONE);
  // The rate control's address is answered here: the test reaches no outside host.
  await context.route(/^https:\/\/play\.google\.com\//, (r) => r.fulfill({contentType: 'text/html', body: '<title>rate</title>'}));
  // Which addresses the page opened, and whether inside the player's own tap.
  await context.addInitScript(() => {
    const open = window.open;
    window.hueOpened = [];
    window.open = function(...a) {
      window.hueOpened.push({url: a[0], inTap: navigator.userActivation ? navigator.userActivation.isActive : null});
      return open.apply(this, a);
    };
  });
  const page = await context.newPage();
  watch(page, 'tab 1');

  // The page loads, the loading bar ran to its end, and the puzzle is up.
  await loadGame(page, url);
  let p = await probe(page);
  check(p.game && p.game.phase === 'Puzzle' && p.game.level === 1, `the page loads into the puzzle of level 1 (${JSON.stringify(p.game)})`);
  const progress = await page.evaluate(() => Module.loadProgress);
  check(progress.length > 0 && progress[progress.length - 1] === 1, `the loading bar ran to its end (${progress.map((x) => x.toFixed(2))})`);
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.canvas.clientWidth, Module.canvas.clientHeight]);
  check(size[2] === 390 && size[3] === 844 && size[0] > 390 && size[1] > 844,
        `the canvas fills the screen above CSS resolution (${size[0]}×${size[1]} for ${size[2]}×${size[3]})`);
  check(!(await page.evaluate(() => document.scrollingElement.scrollHeight > innerHeight)), 'the page does not scroll');
  check(p.writer === true, 'the only tab writes the saved record');

  // Touch drags the pieces into the slots, right to left, and the slots show them.
  const cdp = await context.newCDPSession(page);
  check(p.pieces.length === p.slots.length && p.pieces.length > 0, `${p.pieces.length} pieces for ${p.slots.length} slots`);
  // A piece's colour is read above and below its label.
  const spacing = Math.abs(p.slots[p.slots.length - 1][0] - p.slots[0][0]) / Math.max(1, p.slots.length - 1) || 90;
  const around = (at) => [[at[0], at[1] - 0.22 * spacing], [at[0], at[1] + 0.22 * spacing]];
  const colourOf = async (at) => {
    const [a, b] = await colours(page, around(at));
    return a.map((v, i) => Math.round((v + b[i]) / 2));
  };
  const pieceColours = [];
  for (const x of p.pieces) pieceColours.push(await colourOf(x.at));
  const emptySlots = [];
  for (const s of p.slots) emptySlots.push(await colourOf(s));
  const order = p.pieces.map((piece, k) => ({piece, slot: p.slots.length - 1 - k}));
  for (const {piece, slot} of order) {
    await drag(cdp, piece.at, p.slots[slot]);
    await frames(page, 30);
  }
  p = await probe(page);
  check(p.pieces.every((x) => x.attached), `every piece sits in a slot (${JSON.stringify(p.pieces.map((x) => x.slot))})`);
  const filledSlots = [];
  for (const s of p.slots) filledSlots.push(await colourOf(s));
  // Lit from another angle in its slot, a piece keeps its hue: the slot's drawn colour
  // is nearest to its own piece's among all the pieces, and far from the empty slot's.
  order.forEach(({slot}, k) => {
    const drawn = chroma(filledSlots[slot]);
    const nearest = pieceColours.map((c) => distance(drawn, chroma(c))).reduce((best, d, j, all) => (d < all[best] ? j : best), 0);
    check(nearest === k && distance(drawn, chroma(emptySlots[slot])) > 0.08,
          `slot ${slot} shows its piece's colour (${pieceColours[k]}, drawn ${filledSlots[slot]}, empty ${emptySlots[slot]})`);
  });
  await page.screenshot({path: path.join(outDir, 'puzzle-filled.png')});

  // Sound: after the first touch the page's audio context pulls from the game's mixer.
  const mixed0 = (await probe(page)).audioFramesMixed;
  await page.waitForTimeout(500);
  const mixed1 = (await probe(page)).audioFramesMixed;
  const audioState = await page.evaluate(() => Module.hueAudio && Module.hueAudio.ctx.state);
  check(audioState === 'running' && mixed1 > mixed0,
        `the browser plays the game's mixer (${audioState}, ${mixed1 - mixed0} frames mixed in 0.5 s)`);

  // The next button shows the main menu.
  const nextAt = p.objects['Puzzle/PuzzleCanvas/NextButton'].at;
  const orange = (c) => c[0] > c[1] && c[1] > c[2] && c[0] - c[2] > 100;
  // Read beside the button's label, inside the button.
  const besideLabel = [nextAt[0] - 55, nextAt[1]];
  const [nextBefore] = await colours(page, [besideLabel]);
  await tap(page, nextAt);
  p = await probe(page);
  const [nextAfter] = await colours(page, [besideLabel]);
  check(p.game.phase === 'Waiting' && p.objects['UI/MainMenu'].shown && !p.objects['Puzzle'].shown &&
            orange(nextBefore) && !orange(nextAfter),
        `the next button shows the main menu (${p.game.phase}; drawn where the button was: ${nextBefore}, then ${nextAfter})`);
  await page.screenshot({path: path.join(outDir, 'main-menu.png')});

  // A setting changed through the settings panel is saved.
  await tap(page, p.objects['UI/MainMenu/SettingsButton'].at);
  p = await probe(page);
  check(p.objects['UI/MainMenu/SettingsPanel'].shown, 'the settings panel opens');
  await tap(page, p.objects['UI/MainMenu/SettingsPanel/SoundToggle'].at);
  p = await probe(page);
  check(p.saved.UseSound === false && p.objects['UI/MainMenu/SettingsPanel/SoundToggle/Off'].self,
        'the sound switch turns off');
  await savedRecordWritten(page);
  await page.screenshot({path: path.join(outDir, 'settings.png')});

  // A page cannot quit, so no Quit; the rate control, in the middle of the row, opens the
  // game's page inside the tap's own handler (where a phone's popup blocker allows it).
  const rate = p.objects['UI/MainMenu/SettingsPanel/RateButton'];
  check(p.objects['UI/MainMenu/SettingsPanel/QuitButton'] && !p.objects['UI/MainMenu/SettingsPanel/QuitButton'].shown &&
            rate.shown && Math.abs(rate.at[0] - 390 / 2) < 2,
        `the settings show no Quit, and Rate in the middle (at x ${rate.at[0].toFixed(1)} of 390)`);
  const popup = context.waitForEvent('page', {timeout: 10000});
  await page.touchscreen.tap(rate.at[0], rate.at[1]);
  const rated = await popup;
  await frames(page, 5);
  const opened = await page.evaluate(() => window.hueOpened);
  check(opened.length === 1 && opened[0].inTap === true && /^https:\/\/play\.google\.com\/store\/apps\//.test(opened[0].url),
        `the rate control opens its address once, in the tap (${JSON.stringify(opened)})`);
  await rated.close();

  // A touch press starts the run and a drag moves the aim; the spray paints the road.
  await tap(page, p.objects['UI/MainMenu/SettingsPanel/CloseButton'].at);
  // The road in front of the runner, as a grid of points below the horizon and above the
  // menu's buttons: grey road, a grey runner and white labels, until paint lands on it.
  const road = [];
  for (let y = 470; y <= 760; y += 10)
    for (let x = 80; x <= 310; x += 10) road.push([x, y]);
  const saturated = (cs) => cs.filter((c) => Math.max(...c) - Math.min(...c) > 80).length;
  const roadBefore = saturated(await colours(page, road));
  const start = [195, 560];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: start[0], y: start[1], id: 2}]});
  await frames(page, 20);
  p = await probe(page);
  check(p.game.phase === 'Running' && p.runner.playing && p.runner.holding,
        `a touch press starts the run (${p.game.phase})`);
  const aimBefore = p.runner.aim;
  const sweep = [[275, 540], [115, 540], [195, 560]];
  let from = start;
  const aims = [];
  const t0 = Date.now();
  const drawn0 = p.framesDrawn;
  for (const to of sweep) {
    for (let k = 1; k <= 20; ++k) {
      const f = k / 20;
      await cdp.send('Input.dispatchTouchEvent',
                     {type: 'touchMove', touchPoints: [{x: from[0] + (to[0] - from[0]) * f, y: from[1] + (to[1] - from[1]) * f, id: 2}]});
      await page.waitForTimeout(40);
    }
    from = to;
    aims.push((await probe(page)).runner.aim);
  }
  await page.waitForTimeout(Math.max(0, 5000 - (Date.now() - t0)));
  p = await probe(page);
  const fps = (p.framesDrawn - drawn0) / ((Date.now() - t0) / 1000);
  console.log(`FPS running over 5 s: ${fps.toFixed(1)} (goal 50, reported)`);
  check(aims[0][0] > aimBefore[0] + 0.5 && aims[1][0] < aims[0][0] - 1,
        `a drag moves the aim right, then left (aim x ${aimBefore[0].toFixed(2)} → ${aims.map((a) => a[0].toFixed(2)).join(' → ')})`);
  await page.screenshot({path: path.join(outDir, 'run.png')});
  const roadAfter = saturated(await colours(page, road));
  check(roadAfter >= roadBefore + 20, `the spray's trail shows on the road (${roadBefore} of ${road.length} road ` +
        `points in colour before the run, ${roadAfter} after)`);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await frames(page, 5);

  // A lost graphics context: the game waits under a notice, and once the context is back
  // it draws the very same frame again from the world it kept.
  await page.evaluate(() => Module.ccall('hue_web_hold', null, ['number'], [1]));
  await page.waitForTimeout(100);
  const heldFrame = await frameHash(page);
  const heldAgain = await frameHash(page);
  const playedBefore = (await probe(page)).framesPlayed;
  await page.evaluate(() => {
    window.hueLose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.hueLose.loseContext();
  });
  await page.waitForFunction(() => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [''])).contextLost,
                             null, {timeout: 10000});
  const lostNotice = await shown(page, 'graphics');
  await page.screenshot({path: path.join(outDir, 'graphics-lost.png')});
  await page.evaluate(() => window.hueLose.restoreContext());
  await page.waitForFunction(() => !JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [''])).contextLost,
                             null, {timeout: 10000});
  const drawnAfter = (await probe(page)).framesDrawn;
  await page.waitForFunction((n) => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [''])).framesDrawn >= n + 3,
                             drawnAfter, {timeout: 10000});
  const restoredFrame = await frameHash(page);
  const playedAfter = (await probe(page)).framesPlayed;
  check(heldFrame === heldAgain && restoredFrame === heldFrame && lostNotice && playedAfter === playedBefore &&
            !(await shown(page, 'graphics')),
        `a lost and restored context draws the same frame again (${heldFrame}, then ${restoredFrame}; ` +
            `notice while lost: ${lostNotice})`);
  await page.evaluate(() => Module.ccall('hue_web_hold', null, ['number'], [0]));
  await frames(page, 5);

  // The play recorded in the browser replays in the native headless runner to the same
  // world, from the same seed at the same screen size and fixed step.
  // The native runner built last (CI builds both; a stale one would replay old code).
  const native = ['build/release/hue_headless', 'build/debug/hue_headless'].map((f) => path.join(root, f))
                     .filter((f) => fs.existsSync(f))
                     .sort((a, b) => fs.statSync(b).mtimeMs - fs.statSync(a).mtimeMs)[0];
  if (check(native, 'a native hue_headless is built to replay the browser play')) {
    const play = await page.evaluate(() => JSON.parse(Module.ccall('hue_web_recording', 'string', [], [])));
    const file = path.join(outDir, 'browser-play.json');
    fs.writeFileSync(file, JSON.stringify(play, null, 1));
    // One pointer per gesture: each touch is one press and one release (the browser's
    // fake mouse events for it never reach the game), the puzzle's drags and 6 touches.
    const presses = play.events.filter((e) => e.pointer === 'down').length;
    const alternate = play.events.filter((e) => e.pointer === 'down' || e.pointer === 'up')
                          .every((e, i) => e.pointer === (i % 2 ? 'up' : 'down'));
    check(presses === order.length + 6 && alternate, `every touch reached the game once (${presses} presses)`);
    const saveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'hue-replay-'));
    const report = JSON.parse(execFileSync(native, [
      ...(play.canQuit === false ? ['--no-quit'] : []), '--input', file, '--seed', String(play.seed), '--width', String(play.width), '--height', String(play.height),
      '--dt', play.dt.toPrecision(9), '--frames', String(play.frames), '--save-dir', saveDir, '--report', 'json'],
    {encoding: 'utf8'}));
    fs.rmSync(saveDir, {recursive: true, force: true});
    check(!play.resized && report.frames === play.frames && report.hash === play.hash,
          `the browser's play (${play.events.length} events, ${play.frames} frames) replays natively to the same world ` +
              `(browser ${play.hash}, native ${report.hash}, ${report.phase})`);
  }


  // A hidden tab, or one that lost focus, plays no game time; back, it goes on.
  for (const [name, hide, show] of [
    ['hidden', () => {
      Object.defineProperty(document, 'hidden', {value: true, configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, () => {
      Object.defineProperty(document, 'hidden', {value: false, configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['unfocused', () => window.dispatchEvent(new FocusEvent('blur')), () => window.dispatchEvent(new FocusEvent('focus'))],
  ]) {
    await page.evaluate(hide);
    await page.waitForTimeout(100);
    const still = (await probe(page)).framesPlayed;
    await page.waitForTimeout(700);
    const stillAfter = (await probe(page)).framesPlayed;
    if (name === 'unfocused') await page.screenshot({path: path.join(outDir, 'paused.png')});
    await page.evaluate(show);
    await frames(page, 10);
    check(stillAfter === still, `the page ${name} pauses the game (${stillAfter - still} frames played while away) and resumes`);
  }

  // A second tab of the game plays but does not write: no torn record. It says so on
  // its main screen.
  const second = await context.newPage();
  watch(second, 'tab 2');
  await loadGame(second, url);
  const p2 = await probe(second);
  check(p2.writer === false && p2.waiting === true && (await probe(page)).writer === true,
        'a second tab does not write the saved record');
  check(await shown(second, 'tab'), 'the second tab says on its screen that another tab saves');
  await second.screenshot({path: path.join(outDir, 'second-tab.png')});
  check(p2.saved.UseSound === false, 'the second tab reads the saved setting');
  await second.close();

  // After a reload the setting is still there, and the level saved last. (The first tab's
  // run goes on while the test works: on a slow machine it may have won level 1 by now.)
  const levelBefore = (await probe(page)).saved.LevelIdx;
  await loadGame(page, url);
  p = await probe(page);
  check(p.saved.UseSound === false && p.game.level === levelBefore && levelBefore >= 1,
        `a reload keeps the settings and the level (${levelBefore}: ${JSON.stringify(p.saved)})`);
  check(p.writer === true, 'the first tab writes again after its reload');

  // A record from an earlier session, saved at level 2: the reload opens level 2 with it.
  await page.evaluate(async (record) => {
    const db = await new Promise((res, rej) => {
      const r = indexedDB.open('hue-rush', 1);
      r.onsuccess = () => res(r.result);
      r.onerror = () => rej(r.error);
    });
    await new Promise((res, rej) => {
      const tx = db.transaction('record', 'readwrite');
      tx.objectStore('record').put(record, 'GameData');
      tx.oncomplete = res;
      tx.onerror = () => rej(tx.error);
    });
    db.close();
  }, JSON.stringify({...p.saved, LevelIdx: 2}));
  await loadGame(page, url);
  p = await probe(page);
  check(p.game.level === 2 && p.game.levelTemplate === 'levels/Static2' && p.saved.UseSound === false,
        `a reload keeps the saved level and settings (${JSON.stringify(p.game)})`);

  // A tab closed in the middle of a save leaves the old record or the new one, whole.
  const before2 = p.saved;
  await page.evaluate((text) => Module.hueRecordWrite('GameData', text), JSON.stringify({...before2, CoinCount: 4242}));
  await page.close({runBeforeUnload: false});
  const next = await context.newPage();
  watch(next, 'tab 3');
  await loadGame(next, url);
  p = await probe(next);
  check(p.writer === true && p.saved.LevelIdx === 2 && [before2.CoinCount, 4242].includes(p.saved.CoinCount),
        `a tab closed mid-save leaves a whole record (coins ${p.saved.CoinCount})`);

  // A tab that waits takes over saving as soon as the saving one closes, on top of what
  // that one saved last: its progress never goes back.
  const waiter = await context.newPage();
  watch(waiter, 'tab 4');
  await loadGame(waiter, url);
  const w0 = await probe(waiter);
  await next.evaluate((text) => Module.hueRecordWrite('GameData', text), JSON.stringify({...p.saved, LevelIdx: 3, CoinCount: 4343}));
  await savedRecordWritten(next);
  await next.close();
  await waiter.waitForFunction(() => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], [''])).writer, null,
                               {timeout: 10000});
  await savedRecordWritten(waiter);
  const w1 = await probe(waiter);
  const stored = await waiter.evaluate(() => new Promise((res, rej) => {
    const r = indexedDB.open('hue-rush', 1);
    r.onerror = () => rej(r.error);
    r.onsuccess = () => {
      const get = r.result.transaction('record').objectStore('record').get('GameData');
      get.onsuccess = () => res(JSON.parse(get.result));
    };
  }));
  check(w0.writer === false && w1.writer === true && !(await shown(waiter, 'tab')) && w1.saved.LevelIdx === 3 &&
            stored.LevelIdx === 3 && stored.CoinCount === 4343 && stored.UseSound === w1.saved.UseSound,
        `the waiting tab takes over saving once the other closes (level ${w0.saved.LevelIdx} → ${w1.saved.LevelIdx}, ` +
            `saved ${JSON.stringify(stored)})`);

  // A phone on its side: the turn screen covers the game, which waits.
  await waiter.setViewportSize({width: 844, height: 390});
  await waiter.waitForTimeout(200);
  const turned = await shown(waiter, 'turn');
  const still = (await probe(waiter)).framesPlayed;
  await waiter.waitForTimeout(500);
  const stillAfter = (await probe(waiter)).framesPlayed;
  await waiter.screenshot({path: path.join(outDir, 'landscape.png')});
  await waiter.setViewportSize({width: 390, height: 844});
  await frames(waiter, 10);
  check(turned && stillAfter === still && !(await shown(waiter, 'turn')),
        `a landscape phone shows the turn screen and the game waits (${stillAfter - still} frames played), then goes on`);

  // A desktop browser pulled wide: no turn screen, the game in a centred column of a
  // phone's shape, and the mouse drags a piece there into its slot.
  const desk = await browser.newContext({viewport: {width: 1280, height: 720}});
  const deskPage = await desk.newPage();
  watch(deskPage, 'desktop');
  await loadGame(deskPage, url);
  const column = await deskPage.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return {x: r.x, y: r.y, w: r.width, h: r.height};
  });
  const deskProbe = await deskPage.evaluate(() => JSON.parse(Module.ccall('hue_web_probe', 'string', ['string'], ['UI/TurnNotice/Panel'])));
  await deskPage.screenshot({path: path.join(outDir, 'desktop.png')});
  const piece = deskProbe.pieces[0], slot = deskProbe.slots[0];
  await deskPage.mouse.move(column.x + piece.at[0], column.y + piece.at[1]);
  await deskPage.mouse.down();
  for (let k = 1; k <= 8; ++k) {
    await deskPage.mouse.move(column.x + piece.at[0] + (slot[0] - piece.at[0]) * k / 8,
                              column.y + piece.at[1] + (slot[1] - piece.at[1]) * k / 8);
    await frames(deskPage, 1);
  }
  await deskPage.mouse.up();
  await frames(deskPage, 5);
  const placed = (await probe(deskPage)).pieces.filter((x) => x.attached).length;
  check(!(await shown(deskPage, 'turn')) && !deskProbe.objects['UI/TurnNotice/Panel'].shown &&
            Math.abs(column.w - 720 * 9 / 16) <= 2 && Math.abs(column.x - (1280 - column.w) / 2) <= 2 && placed === 1,
        `a wide desktop browser plays in a centred portrait column (${Math.round(column.w)}x${Math.round(column.h)} at ` +
            `${Math.round(column.x)}), no turn screen, the mouse places a piece (${placed})`);
  await desk.close();

  // The test's own reading of the drawn frame (its screenshots and pixel probes) makes
  // the GPU driver note a stall; that note is the test's, not the game's.
  const ours = (e) => /GL Driver Message .*GPU stall due to ReadPixels/.test(e);
  const faults = errors.filter((e) => !ours(e));
  check(faults.length === 0, `no warning or error from the game in the browser console${faults.length ? ': ' + faults.join(' | ') : ''}`);
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  failures++;
} finally {
  await browser.close();
  server.close();
  visitServer.close();
  fs.rmSync(visitDir, {recursive: true, force: true});
}
console.log(failures ? `browser test: ${failures} failed` : 'browser test: all passed');
process.exit(failures ? 1 : 0);

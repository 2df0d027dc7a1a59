// The page in headless Chromium, served from the built folder: a whole short
// game against the engine with the legal-move marks checked, a promotion to
// the commoner, an illegal drag refused, analysis started and stopped, a bad
// FEN refused with its message, a PGN exported and read back, a reload
// keeping the game, and no error in the console; at the single-threaded
// build (a host without isolation headers) and the threaded one (with them).
//   node web/tests/browser.mjs DIST [--shot FILE] [--only single|threaded]
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const dist = args[0] || 'dist/web';
const shot = args.includes('--shot') ? args[args.indexOf('--shot') + 1] : null;
const only = args.includes('--only') ? args[args.indexOf('--only') + 1] : null;
const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');

let passed = 0, failed = 0;
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

async function check(name, body) {
  try {
    await body();
    ++passed;
    console.log(`ok    ${name}`);
  } catch (e) {
    ++failed;
    console.log(`FAIL  ${name}\n      ${String(e && e.stack || e).split('\n').slice(0, 4).join('\n      ')}`);
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }

// The centre of a square on the page.
async function centre(page, square) {
  const box = await page.locator(`[data-square="${square}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
async function drag(page, from, to) {
  const a = await centre(page, from), b = await centre(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}
async function click(page, square) { const c = await centre(page, square); await page.mouse.click(c.x, c.y); }
const marks = (page) => page.$$eval('.sq.mark', (els) => els.map((e) => e.dataset.square).sort());
const fen = (page) => page.evaluate(() => window.tarnPage.fen());
const status = (page) => page.textContent('#status');
async function setUp(page, fenText, colour = 'w') {
  await page.selectOption('#colour', colour);
  await page.fill('#fen', fenText);
  await page.click('#load-fen');
}

async function run(variant) {
  const isolated = variant === 'threaded';
  const server = await serve(dist, 0, isolated);
  const base = `http://127.0.0.1:${server.address().port}/` + (isolated ? '' : '?threads=0');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-chromium-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath, args: flags, viewport: { width: 1100, height: 900 } });
  const errors = [];
  const page = context.pages()[0] || await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  const t0 = Date.now();
  await page.goto(base);
  await page.waitForFunction(() => window.tarnPage && window.tarnPage.ready, null, { timeout: 30000 });
  const loadMs = Date.now() - t0;
  const info = await page.evaluate(() => ({ threaded: window.tarnPage.threaded, readyMs: window.tarnPage.readyMs }));
  console.log(`== ${variant}: engine ready ${loadMs} ms after navigation (page's own count ${info.readyMs} ms), threaded engine: ${info.threaded}`);
  const v = (name) => `${variant}: ${name}`;

  await check(v('the engine of the build runs'), async () => expect(info.threaded === isolated, `threaded ${info.threaded}`));

  await check(v('legal-move marks at the start'), async () => {
    await page.click('#new-game');
    await click(page, 'e1');
    expect(JSON.stringify(await marks(page)) === '["d3","f3"]', 'royal knight e1: ' + await marks(page));
    await click(page, 'b1');
    expect(JSON.stringify(await marks(page)) === '[]', 'the commoner b1 cannot move');
    await click(page, 'e2');
    expect(JSON.stringify(await marks(page)) === '["e3","e4"]', 'pawn e2: ' + await marks(page));
    await click(page, 'e2');
  });

  await check(v('an illegal drag is refused'), async () => {
    const before = await fen(page);
    await drag(page, 'e2', 'e5');
    expect(await fen(page) === before, 'the position changed');
    expect(/illegal/i.test(await page.textContent('#message')), 'no message: ' + await page.textContent('#message'));
    expect(await page.locator('[data-square="e2"] .piece').count() === 1, 'the pawn left e2');
  });

  await check(v('a whole short game: Tarn mates the lone royal knight'), async () => {
    await page.selectOption('#strength', 'full');
    await page.selectOption('#tc', '60+0');
    await setUp(page, '2q1kq2/8/8/8/8/8/8/4K3 w - - 0 1');
    for (let n = 0; n < 40; ++n) {
      await page.waitForFunction(() => /Your move|wins|Draw|lost/.test(document.getElementById('status').textContent), null, { timeout: 20000 });
      if (!/Your move/.test(await status(page))) break;
      const legal = await page.evaluate(() => window.tarnPage.legal());
      expect(legal.length > 0, 'no legal move, yet my move');
      const from = legal[0].slice(0, 2);
      await click(page, from);
      const shown = await marks(page);
      const want = [...new Set(legal.filter((m) => m.startsWith(from)).map((m) => m.slice(2, 4)))].sort();
      expect(JSON.stringify(shown) === JSON.stringify(want), `marks ${shown} for ${from}, legal ${want}`);
      await click(page, shown[0]);
    }
    const s = await status(page);
    expect(/Black wins by checkmate \(0-1\)/.test(s), 'the game ended: ' + s);
  });

  await check(v('a promotion to the commoner'), async () => {
    await setUp(page, '4k3/1P6/8/8/8/8/8/4K3 w - - 0 1');
    await drag(page, 'b7', 'b8');
    await page.waitForSelector('#promotion button[data-promotion="m"]');
    expect(await page.locator('#promotion button').count() === 4, 'four choices');
    await page.click('#promotion button[data-promotion="m"]');
    const f = await fen(page);
    expect(f.startsWith('1N2k3/8/'), 'after the promotion: ' + f);
    expect(await page.locator('[data-square="b8"] .piece[data-piece="N"]').count() === 1, 'no commoner drawn on b8');
  });

  await check(v('analysis starts and stops'), async () => {
    await page.selectOption('#colour', 'w');
    await page.click('#new-game');
    await page.selectOption('#multipv', '3');
    await page.click('#analyse');
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3 &&
      /depth ([6-9]|\d\d)/.test(document.getElementById('lines').textContent), null, { timeout: 30000 });
    const text = await page.textContent('#lines');
    expect(/^[+-]\d+\.\d\d|#/.test(await page.textContent('#lines li .score')), 'score: ' + text);
    const wdl = await page.evaluate(() => ['w', 'd', 'l'].map((k) => parseFloat(document.getElementById('wdl-' + k).style.width)));
    expect(Math.abs(wdl[0] + wdl[1] + wdl[2] - 100) < 0.5, 'win/draw/loss bar ' + wdl);
    await page.click('#analyse');
    const after = await page.textContent('#lines');
    await page.waitForTimeout(600);
    expect(await page.textContent('#analyse') === 'Analyse', 'still analysing');
    expect(await page.textContent('#lines') === after && after === '', 'lines still change after stop');
  });

  await check(v('a bad FEN is refused with its message, the game stays'), async () => {
    await page.click('#new-game');
    await drag(page, 'e2', 'e4');
    await page.waitForFunction(() => window.tarnPage.moves().length === 2, null, { timeout: 20000 });
    const before = await fen(page);
    await page.fill('#fen', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1');
    await page.click('#load-fen');
    const msg = await page.textContent('#message');
    expect(/royal knight/.test(msg), 'message: ' + msg);
    expect(await fen(page) === before, 'the game changed');
  });

  let pgn = '', fenBefore = '';
  await check(v('PGN exported and read back'), async () => {
    await drag(page, 'd2', 'd4');
    await page.waitForFunction(() => window.tarnPage.moves().length === 4, null, { timeout: 20000 });
    fenBefore = await fen(page);
    await page.click('#export-pgn');
    pgn = await page.inputValue('#pgn');
    expect(/\[Variant "knightmate"\]/.test(pgn), 'no variant tag: ' + pgn);
    expect(/^1\. e4 \S+ 2\. d4 \S+ \*$/m.test(pgn), 'moves: ' + pgn);
    await page.click('#new-game');
    expect(await fen(page) === START, 'new game');
    await page.fill('#pgn', pgn);
    await page.click('#load-pgn');
    expect(await fen(page) === fenBefore, 'read back: ' + await fen(page) + ' ' + await page.textContent('#message'));
    await page.fill('#pgn', '1. e4 e5 2. Ke2');
    await page.click('#load-pgn');
    expect(/not legal/.test(await page.textContent('#message')) && await fen(page) === fenBefore, 'a bad PGN');
  });

  await check(v('a PGN that XBoard wrote is read'), async () => {
    // Tarn against Fairy-Max under XBoard, from a game of the page's PGN
    // (XBoard read its 30 plies back and wrote them alike).
    const pgnXboard = fs.readFileSync(new URL('xboard-game.pgn', import.meta.url), 'utf8');
    await page.fill('#pgn', pgnXboard);
    await page.click('#load-pgn');
    expect(await page.textContent('#message') === 'Game read.', await page.textContent('#message'));
    expect((await page.evaluate(() => window.tarnPage.moves())).length === 69, 'plies');
    expect(/White wins by checkmate \(1-0\)/.test(await status(page)), await status(page));
    await page.fill('#pgn', pgn);
    await page.click('#load-pgn');
    expect(await fen(page) === fenBefore, 'back to the game');
  });

  await check(v('a reload keeps the game'), async () => {
    const moves = await page.evaluate(() => window.tarnPage.moves());
    await page.reload();
    await page.waitForFunction(() => window.tarnPage && window.tarnPage.ready, null, { timeout: 30000 });
    expect(await fen(page) === fenBefore, 'after the reload: ' + await fen(page));
    expect(JSON.stringify(await page.evaluate(() => window.tarnPage.moves())) === JSON.stringify(moves), 'moves');
    expect(/^1\. e4/.test(await page.textContent('#moves li')), 'the move list');
  });

  if (shot) {
    await page.click('#analyse');
    await page.waitForFunction(() => /depth (1\d|[8-9])/.test(document.getElementById('lines').textContent), null, { timeout: 30000 });
    await page.screenshot({ path: shot });
    await page.click('#analyse');
  }

  await check(v('a phone-sized window shows the whole board'), async () => {
    await page.setViewportSize({ width: 390, height: 800 });
    const box = await page.locator('#board').boundingBox();
    expect(box.x >= 0 && box.x + box.width <= 390 && box.width > 300, 'board ' + JSON.stringify(box));
    await page.setViewportSize({ width: 1100, height: 900 });
  });

  await check(v('offline once loaded'), async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();  // the service worker now answers and keeps what it serves
    await page.waitForFunction(() => window.tarnPage && window.tarnPage.ready, null, { timeout: 30000 });
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.tarnPage && window.tarnPage.ready, null, { timeout: 30000 });
    expect(await fen(page) === fenBefore, 'the game offline: ' + await fen(page));
    await context.setOffline(false);
  });

  await check(v('playing Black: Tarn opens; take back; flip'), async () => {
    await page.selectOption('#strength', '1200');
    await page.selectOption('#colour', 'b');
    await page.click('#new-game');
    await page.waitForFunction(() => window.tarnPage.moves().length === 1 && /Your move/.test(document.getElementById('status').textContent), null, { timeout: 20000 });
    const a8 = await centre(page, 'a8'), h1 = await centre(page, 'h1');
    expect(a8.y > h1.y && a8.x > h1.x, 'Black plays from the bottom');
    const legal = await page.evaluate(() => window.tarnPage.legal());
    await drag(page, legal[0].slice(0, 2), legal[0].slice(2, 4));
    await page.waitForFunction(() => window.tarnPage.moves().length === 3, null, { timeout: 20000 });
    await page.waitForFunction(() => /Your move/.test(document.getElementById('status').textContent), null, { timeout: 20000 });
    await page.click('#takeback');
    expect((await page.evaluate(() => window.tarnPage.moves())).length === 1, 'take back: back to my move');
    await page.click('#flip');
    const a8f = await centre(page, 'a8'), h1f = await centre(page, 'h1');
    expect(a8f.y < h1f.y, 'flipped: White at the bottom');
    await page.click('#flip');
    await page.selectOption('#colour', 'w');
  });

  await check(v('no error in the console'), async () => expect(errors.length === 0, errors.join('\n')));
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

for (const variant of ['single', 'threaded']) if (!only || only === variant) await run(variant);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

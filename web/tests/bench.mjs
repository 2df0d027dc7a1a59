// Speed of the WebAssembly engine against the native build, in one run:
// tarn-tool bench (both styles; the strong one at 1, 2 and 4 threads where
// the build has threads) natively, under node, and in headless Chromium (a
// worker of a served, cross-origin isolated page); then the page's load time
// to a ready engine and the compressed sizes of what a visitor downloads.
//   node web/tests/bench.mjs NATIVE_BUILD DIST
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from './serve.mjs';

//   (--depth N: the bench positions to depth N, for a quick look)
const argv = process.argv.slice(2);
const depth = argv.includes('--depth') ? argv.splice(argv.indexOf('--depth'), 2)[1] : null;
const [build = 'build', dist = 'dist/web'] = argv;
const runs = [['classic', 1], ['strong', 1], ['strong', 2], ['strong', 4]];
const parse = (text) => { const m = /bench: (\d+) nodes (\d+) nps/.exec(text); return m ? { nodes: +m[1], nps: +m[2] } : null; };
const args = (style, threads) => ['bench', '--style', style, ...(threads > 1 ? ['--threads', String(threads)] : []),
  ...(depth ? [depth] : [])];
const rows = [];
function record(where, style, threads, r) {
  rows.push({ where, style, threads, ...r });
  console.log(`${where.padEnd(28)} ${style.padEnd(7)} threads ${threads}: ${r ? `${r.nodes} nodes ${r.nps} nps` : 'failed'}`);
}

for (const [style, threads] of runs)
  record('native', style, threads, parse(execFileSync(`${build}/tarn-tool`, args(style, threads), { encoding: 'utf8' })));
for (const [dir, name] of [['build-web', 'node, one thread'], ['build-web-mt', 'node, threaded build']])
  for (const [style, threads] of runs) {
    if (dir === 'build-web' && threads > 1) continue;
    record(name, style, threads, parse(execFileSync('node', ['--no-experimental-fetch', `${dir}/tarn-tool.js`, ...args(style, threads)], { encoding: 'utf8' })));
  }

// Chromium: tarn-tool's module in a worker of a page of its own.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-bench-'));
for (const [dir, sub] of [['build-web', 'single'], ['build-web-mt', 'mt']]) {
  fs.mkdirSync(path.join(tmp, sub));
  for (const f of fs.readdirSync(dir)) if (/^tarn-tool\.(js|wasm|worker\.js)$/.test(f)) fs.copyFileSync(path.join(dir, f), path.join(tmp, sub, f));
}
fs.writeFileSync(path.join(tmp, 'index.html'), '<!doctype html><title>bench</title>');
// One worker script a run, its arguments written in.
let workers = 0;
function workerFor(sub, a) {
  const name = `w${++workers}.js`;
  fs.writeFileSync(path.join(tmp, name), `
    var benchOut = [];
    self.Module = { arguments: ${JSON.stringify(a)}, locateFile: function (p) { return '${sub}/' + p; },
      mainScriptUrlOrBlob: new URL('${sub}/tarn-tool.js', self.location.href).href,
      tarnLine: function (line) { benchOut.push(line); if (/^bench: /.test(line)) self.postMessage(benchOut.join('\\n')); },
      quit: function () {} };
    importScripts('${sub}/tarn-tool.js');`);
  return name;
}
const server = await serve(tmp, 0, true);
const exe = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: exe, args: flags });
const context = await browser.newContext();
const page = await context.newPage();
page.on('console', (m) => { if (m.type() === 'error' && !/favicon|404/.test(m.text())) console.log('page: ' + m.text()); });
page.on('pageerror', (e) => console.log('page: ' + e));
const origin = `http://127.0.0.1:${server.address().port}/`;
await page.goto(origin);
for (const [sub, name] of [['single', 'Chromium, one thread'], ['mt', 'Chromium, threaded build']])
  for (const [style, threads] of runs) {
    if (sub === 'single' && threads > 1) continue;
    const text = await page.evaluate((file) => new Promise((resolve) => {
      const w = new Worker(file);
      w.onmessage = (e) => { w.terminate(); resolve(e.data); };
      w.onerror = (e) => resolve('error ' + e.message);
    }), workerFor(sub, args(style, threads)));
    if (!parse(text)) console.log(text.slice(-500));
    record(name, style, threads, parse(text));
  }
server.close();

console.log('\nAgainst the native build (nodes per second):');
for (const r of rows) {
  const n = rows.find((x) => x.where === 'native' && x.style === r.style && x.threads === r.threads);
  if (r.where !== 'native' && r.nps && n) console.log(`  ${r.where.padEnd(28)} ${r.style.padEnd(7)} threads ${r.threads}: ${(r.nps / n.nps).toFixed(2)}`);
}

// The page: load time to a ready engine, each build, fresh profile, served.
for (const [isolated, name] of [[false, 'one thread (no isolation headers)'], [true, 'threaded (isolated)']]) {
  const s = await serve(dist, 0, isolated);
  const p = await context.newPage();
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const t0 = Date.now();
    await p.goto(`http://127.0.0.1:${s.address().port}/` + (isolated ? '' : '?threads=0'));
    await p.waitForFunction(() => window.tarnPage && window.tarnPage.ready, null, { timeout: 30000 });
    times.push(Date.now() - t0);
    await p.evaluate(() => localStorage.clear());
  }
  console.log(`page load to a ready engine, ${name}: ${times.join(', ')} ms (three loads; the first without caches)`);
  await p.close();
  s.close();
}
await browser.close();
fs.rmSync(tmp, { recursive: true, force: true });

// Sizes: what a visitor downloads, gzip -9 and as is.
const common = ['index.html', 'style.css', 'icon.svg', 'pieces.js', 'board.js', 'app.js', 'engine-worker.js', 'sw.js', 'tarn-rules.js', 'tarn-rules.wasm'];
const single = ['tarn.js', 'tarn.wasm'], threaded = ['mt/tarn.js', 'mt/tarn.wasm', 'mt/tarn.worker.js'];
const size = (f) => { const b = fs.readFileSync(path.join(dist, f)); return [b.length, zlib.gzipSync(b, { level: 9 }).length]; };
console.log('\nFiles (bytes, gzip -9 bytes):');
let totals = { common: [0, 0], single: [0, 0], threaded: [0, 0] };
for (const [group, files] of Object.entries({ common, single, threaded }))
  for (const f of files) {
    const [raw, gz] = size(f);
    totals[group][0] += raw; totals[group][1] += gz;
    console.log(`  ${f.padEnd(22)} ${String(raw).padStart(8)} ${String(gz).padStart(8)}`);
  }
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';
console.log(`a visitor of the single-threaded page downloads ${kb(totals.common[1] + totals.single[1])} compressed (${kb(totals.common[0] + totals.single[0])} as is)`);
console.log(`a visitor of the threaded page: ${kb(totals.common[1] + totals.threaded[1])} compressed, and the service worker keeps the single-threaded engine as well (${kb(totals.single[1])})`);

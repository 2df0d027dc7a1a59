// A static server for the page on 127.0.0.1 (make web-serve, and the browser
// tests): the files of one folder, with the cross-origin isolation headers
// unless told not to (a host that cannot send them).
//   node web/tests/serve.mjs DIR [PORT] [--plain]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8'
};

// Serves dir on port (0: any free one); resolves to the server once it listens.
export function serve(dir, port = 0, isolation = true) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root)) { res.writeHead(403).end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) {
        if (process.env.TARN_SERVE_LOG) console.log('404 ' + url.pathname);
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
      if (isolation) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        headers['Content-Encoding'] = 'gzip';
        data = zlib.gzipSync(data);
      }
      res.writeHead(200, headers).end(data);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir = 'dist/web', port = '8417'] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
  const isolation = !process.argv.includes('--plain');
  serve(dir, +port, isolation).then((s) => {
    console.log(`Tarn's page: http://127.0.0.1:${s.address().port}/ (${isolation ? 'cross-origin isolated' : 'no isolation headers'})`);
  });
}

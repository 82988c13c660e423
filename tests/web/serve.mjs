// A static file server for the built page (make web-serve, and the browser test): build/web/ on
// localhost, with the types a browser needs (application/wasm for streaming compilation).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Serves `root` on 127.0.0.1:`port` (0: any free port); resolves to the server once it listens.
// `server.replace` maps a path ("/sw.js") to a text served instead of the file (a test's new build).
export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const replaced = server.replace.get(url.pathname === '/' ? '/index.html' : url.pathname);
    if (replaced !== undefined) {
      res.writeHead(200, {'Content-Type': TYPES[path.extname(url.pathname)] || TYPES['.html'], 'Cache-Control': 'no-cache'});
      res.end(replaced);
      return;
    }
    let file = path.normalize(path.join(base, decodeURIComponent(url.pathname)));
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      res.end(body);
    });
  });
  server.replace = new Map();
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || 'build/web';
  const port = Number(process.argv[3] || 8080);
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`no page in ${root}: run make web first`);
    process.exit(1);
  }
  serve(root, port).then((s) => {
    console.log(`Quadrille is served on http://localhost:${s.address().port}/ (Ctrl-C stops it)`);
  });
}

// The page's fetch bridge (web/library_quadrille.js, quadrille_fetch_start) against a real HTTP
// server on localhost, run in node's own fetch: an answer and its body, Retry-After, a refused
// redirect, the size cap, the deadline over a slow body, a POST's body and type, and the
// connectivity check's answer-only request. The wasm heap is a plain array with a bump allocator.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import vm from 'node:vm';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let server, base, bridge;
const posts = [];

before(async () => {
  server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const url = new URL(req.url, 'http://x');
      if (url.pathname === '/config') {
        res.writeHead(200, {'Content-Type': 'application/json'}).end('{"SortMapKey":"3,1,2"}');
      } else if (url.pathname === '/busy') {
        res.writeHead(429, {'Retry-After': '7'}).end('slow down');
      } else if (url.pathname === '/moved') {
        res.writeHead(302, {Location: '/config'}).end();
      } else if (url.pathname === '/big') {
        res.writeHead(200).end(Buffer.alloc(5000, 'x'));
      } else if (url.pathname === '/slow') {
        res.writeHead(200);
        res.write('a');  // the head and a first byte at once, the rest never in time
        setTimeout(() => res.end('b'), 3000);
      } else if (url.pathname === '/events' && req.method === 'POST') {
        posts.push({type: req.headers['content-type'], body: Buffer.concat(chunks).toString()});
        res.writeHead(204).end();
      } else {
        res.writeHead(404).end();
      }
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;

  // The library as emscripten would link it, in a context of its own with a small heap.
  const library = {};
  const heap = new Uint8Array(1 << 20);
  let top = 8;
  const done = new Map();
  const sandbox = {
    LibraryManager: {library},
    mergeInto: (lib, functions) => Object.assign(lib, functions),
    HEAPU8: heap,
    _malloc: (n) => ((top += n + 8), top - n - 8),
    _free: () => {},
    lengthBytesUTF8: (s) => Buffer.byteLength(s),
    stringToUTF8: (s, p) => heap.set([...Buffer.from(s), 0], p),
    UTF8ToString: (p) => Buffer.from(heap.subarray(p, heap.indexOf(0, p))).toString(),
    _quadrille_fetch_done: (id, status, error, body, length, retry) => {
      const text = (p) => (p ? sandbox.UTF8ToString(p) : '');  // null reads as "" in the game
      done.get(id)({status, error: text(error), body: Buffer.from(heap.subarray(body, body + length)).toString(),
                    retryAfter: text(retry)});
    },
    fetch, AbortController, setTimeout, clearTimeout, console,
  };
  vm.createContext(sandbox);
  vm.runInContext(fs.readFileSync(path.join(root, 'web/library_quadrille.js'), 'utf8'), sandbox);
  sandbox.quadrilleString = library.$quadrilleString;
  const start = vm.runInContext('(' + library.quadrille_fetch_start.toString() + ')', sandbox);
  let nextId = 1;
  const str = (s) => {
    const p = sandbox._malloc(Buffer.byteLength(s) + 1);
    sandbox.stringToUTF8(s, p);
    return p;
  };
  bridge = ({method = 'GET', url, body = '', type = '', timeoutMs = 2000, maxBytes = 1 << 20, answerOnly = 0}) =>
    new Promise((resolve) => {
      const id = nextId++;
      done.set(id, resolve);
      const b = str(body);
      start(id, str(method), str(url), b, Buffer.byteLength(body), str(type), timeoutMs, maxBytes, answerOnly);
    });
});

after(() => server.close());

test('an answer brings its status and body; 429 its Retry-After', async () => {
  assert.deepEqual(await bridge({url: `${base}/config`}),
                   {status: 200, error: '', body: '{"SortMapKey":"3,1,2"}', retryAfter: ''});
  const busy = await bridge({url: `${base}/busy`});
  assert.equal(busy.status, 429);
  assert.equal(busy.retryAfter, '7');
});

test('a redirect is refused, a body over the cap and a slow body end as errors', async () => {
  assert.deepEqual(await bridge({url: `${base}/moved`}), {status: 0, error: 'redirect refused', body: '', retryAfter: ''});
  const big = await bridge({url: `${base}/big`, maxBytes: 4096});
  assert.equal(big.status, 0);
  assert.equal(big.error, 'answer larger than 4096 bytes');
  assert.equal((await bridge({url: `${base}/big`, maxBytes: 5000})).body.length, 5000, 'the cap itself is allowed');
  const began = Date.now();
  const slow = await bridge({url: `${base}/slow`, timeoutMs: 300});
  assert.equal(slow.status, 0);
  assert.equal(slow.error, 'timed out');
  assert.ok(Date.now() - began < 2000, 'the deadline covers the body too');
  const nobody = await bridge({url: 'http://127.0.0.1:1/'});
  assert.equal(nobody.status, 0);
  assert.notEqual(nobody.error, '');
});

test('a POST sends its body and type; an answer-only request needs no readable answer', async () => {
  const r = await bridge({method: 'POST', url: `${base}/events`, body: '{"name":"a"}\n', type: 'application/x-ndjson'});
  assert.equal(r.status, 204);
  assert.deepEqual(posts, [{type: 'application/x-ndjson', body: '{"name":"a"}\n'}]);
  const check = await bridge({url: `${base}/nothing-here`, answerOnly: 1});
  assert.equal(check.error, '', 'any answer, a 404 too, means connected');
});

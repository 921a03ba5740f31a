// Serves the game's folder (default build/web) over HTTP as a phone should get it:
//   node scripts/web-serve.mjs [--dir DIR] [--host HOST] [--port PORT]
// Each file goes out as its precompressed brotli or gzip copy where the browser takes
// one (Accept-Encoding); files named by their content's hash are cached for a year and
// never asked for again, and the rest (index.html, sw.js) are revalidated on every
// visit against their ETag, which costs a 304 with no body when nothing changed. The
// host is 127.0.0.1 unless asked otherwise, so only this machine sees the game; --host
// 0.0.0.0 shares it with the local network (a phone on the same Wi-Fi).
import crypto from 'node:crypto';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.ttf': 'font/ttf', '.otf': 'font/otf',
  '.txt': 'text/plain; charset=utf-8',
};
// index.3f2a9c01b7de.wasm: the name changes whenever the content does.
const hashed = /\.[0-9a-f]{12}\.[A-Za-z0-9]+$/;

// Picks the copy to send: brotli, then gzip, then the file itself.
function encodingFor(accept, file) {
  const takes = (name) => new RegExp(`(^|[,\\s])${name}(?!;\\s*q=0(\\.0*)?(\\s|,|$))`).test(accept || '');
  for (const [name, ext] of [['br', '.br'], ['gzip', '.gz']])
    if (takes(name) && fs.existsSync(file + ext)) return [name, file + ext];
  return [null, file];
}

const etags = new Map();  // file -> [mtimeMs, size, etag]
// One tag per file and copy: the copies differ in bytes, so in tag too.
function etagOf(file, st, encoding) {
  let known = etags.get(file);
  if (!known || known[0] !== st.mtimeMs || known[1] !== st.size) {
    known = [st.mtimeMs, st.size, crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 20)];
    etags.set(file, known);
  }
  return `"${known[2]}${encoding ? '-' + encoding : ''}"`;
}

// `stats` counts what went over the wire (status lines, headers and bodies), for the
// browser test's transfer figures.
export function serve({dir = 'build/web', host = '127.0.0.1', port = 8080} = {}) {
  const root = path.resolve(dir);
  const stats = {bytes: 0, requests: 0, log: []};
  const server = http.createServer((req, res) => {
    const socket = req.socket;
    const before = socket.bytesWritten;
    res.on('finish', () => {
      const n = socket.bytesWritten - before;
      stats.bytes += n;
      stats.requests++;
      stats.log.push([req.url, res.statusCode, n]);
    });
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    // Only files inside the folder: a request cannot climb out of it.
    const file = path.resolve(root, '.' + path.posix.normalize(rel));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
        return;
      }
      const [encoding, body] = encodingFor(req.headers['accept-encoding'], file);
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (hashed.test(path.basename(file))) {
        headers['Cache-Control'] = 'public, max-age=31536000, immutable';
      } else {
        headers['Cache-Control'] = 'no-cache';
        headers['ETag'] = etagOf(file, st, encoding);
        headers['Last-Modified'] = st.mtime.toUTCString();
        const match = req.headers['if-none-match'];
        if (match && match.split(/\s*,\s*/).some((t) => t.replace(/^W\//, '') === headers['ETag'] || t === '*')) {
          delete headers['Content-Type'];
          res.writeHead(304, headers).end();
          return;
        }
      }
      const size = encoding ? fs.statSync(body).size : st.size;
      headers['Content-Length'] = size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(body).pipe(res);
    });
  });
  server.stats = stats;
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const opts = {};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const v = args[i + 1];
    if (args[i] === '--dir') opts.dir = v;
    else if (args[i] === '--host') opts.host = v;
    else if (args[i] === '--port') opts.port = Number(v);
    else {
      console.error(`unknown option ${args[i]}`);
      process.exit(2);
    }
  }
  const server = await serve(opts);
  const {address, port} = server.address();
  console.log(`Hue Rush is served at http://${address}:${port}/ (Ctrl-C stops it)`);
}

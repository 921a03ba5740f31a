// Serves a static folder (default build/web) over HTTP: node scripts/web-serve.mjs
// [--dir DIR] [--host HOST] [--port PORT]. The host is 127.0.0.1 unless asked
// otherwise, so only this machine sees the game; --host 0.0.0.0 shares it with the
// local network (a phone on the same Wi-Fi).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.ico': 'image/x-icon', '.txt': 'text/plain; charset=utf-8',
};

export function serve({dir = 'build/web', host = '127.0.0.1', port = 8080} = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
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
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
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

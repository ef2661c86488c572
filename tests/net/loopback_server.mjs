// HTTPS servers on loopback addresses for the network tests. One process, one server per entry of the
// configuration file (argv[2]); each request is appended to the request log as one JSON line before it
// is answered, so a test can tell exactly what reached which server. Prints "ready" once all listen.
//
// Paths (query parameters in brackets):
//   /echo                      200, JSON of the request as received (method, host, path, headers, body)
//   /status [code, text]       that status and reason phrase
//   /redirect [to, code]       a redirect (default 302) to `to`, sent as given; no `to`: no Location
//   /self                      a redirect to itself
//   /pingpong [to, back, t]    a redirect to https://<to>/pingpong with `to` and `back` swapped
//   /chain [n, t]              n redirects in a row (relative Locations), then 200 "end"
//   /bytes [n, chunked]        n bytes of a fixed pattern, with a length unless chunked
//   /gzip [n]                  n zero bytes, gzip-encoded
//   /cookie [v]                sets the cookie "sid=<v>"
//   /stall                     announces 1000 bytes, sends 10, then nothing
//   /hang                      never answers
//   /files/<name> [mode]       a file of the files folder; mode "truncate" sends half and drops the
//                              connection, "extra" announces 10 bytes fewer than it sends
import fs from 'node:fs';
import http2 from 'node:http2';
import https from 'node:https';
import path from 'node:path';
import zlib from 'node:zlib';

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const held = [];

function pattern(n) {
  const out = Buffer.allocUnsafe(n);
  for (let i = 0; i < n; i++) out[i] = i % 251;
  return out;
}

// Large bodies go out in 1 MiB writes that respect back-pressure; one huge write is much slower over TLS.
function send(res, data) {
  let at = 0;
  const pump = () => {
    while (at < data.length) {
      const part = data.subarray(at, at + 1048576);
      at += part.length;
      if (!res.write(part)) {
        res.once('drain', pump);
        return;
      }
    }
    res.end();
  };
  pump();
}

function handle(server, req, res, body) {
  const url = new URL(req.url, 'https://placeholder');
  const q = url.searchParams;
  fs.appendFileSync(config.log, JSON.stringify({
    server: server.name,
    host: req.headers.host || req.headers[':authority'] || '',
    method: req.method,
    path: req.url,
    headers: req.rawHeaders.reduce((pairs, v, i, all) => (i % 2 ? pairs : [...pairs, [v, all[i + 1]]]), []),
    bodyLength: body.length,
  }) + '\n');

  const route = url.pathname;
  if (route === '/echo') {
    const pairs = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) pairs.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
    const text = JSON.stringify({method: req.method, host: req.headers.host || req.headers[':authority'] || '',
                                 path: req.url, headers: pairs, version: req.httpVersion,
                                 body: body.toString('base64')});
    res.writeHead(200, {'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text)});
    res.end(text);
  } else if (route === '/status') {
    if (req.httpVersionMajor < 2) res.statusMessage = q.get('text') || 'Status';
    res.writeHead(Number(q.get('code') || 200), {'Content-Type': 'text/plain'});
    res.end('status body');
  } else if (route === '/redirect') {
    const headers = {'Content-Length': '0'};
    if (q.has('to')) headers.Location = q.get('to');
    res.writeHead(Number(q.get('code') || 302), headers);
    res.end();
  } else if (route === '/self') {
    res.writeHead(302, {'Location': req.url, 'Content-Length': '0'});
    res.end();
  } else if (route === '/pingpong') {
    const to = q.get('to');
    const back = q.get('back');
    res.writeHead(302, {'Location': `https://${to}/pingpong?to=${back}&back=${to}&t=${q.get('t') || ''}`,
                        'Content-Length': '0'});
    res.end();
  } else if (route === '/chain') {
    const n = Number(q.get('n') || 0);
    if (n > 0) {
      res.writeHead(302, {'Location': `/chain?n=${n - 1}&t=${q.get('t') || ''}`, 'Content-Length': '0'});
      res.end();
    } else {
      res.writeHead(200, {'Content-Length': '3'});
      res.end('end');
    }
  } else if (route === '/bytes') {
    const data = pattern(Number(q.get('n') || 0));
    if (q.get('chunked')) {
      res.writeHead(200, {'Content-Type': 'application/octet-stream'});
      for (let at = 0; at < data.length; at += 65536) res.write(data.subarray(at, at + 65536));
      res.end();
    } else {
      res.writeHead(200, {'Content-Type': 'application/octet-stream', 'Content-Length': data.length});
      res.end(data);
    }
  } else if (route === '/gzip') {
    const packed = zlib.gzipSync(Buffer.alloc(Number(q.get('n') || 0)));
    res.writeHead(200, {'Content-Encoding': 'gzip', 'Content-Length': packed.length});
    res.end(packed);
  } else if (route === '/cookie') {
    res.writeHead(200, {'Set-Cookie': `sid=${q.get('v') || 'x'}; Path=/; Max-Age=3600`, 'Content-Length': '2'});
    res.end('ok');
  } else if (route === '/stall') {
    res.writeHead(200, {'Content-Length': '1000'});
    res.write(Buffer.alloc(10, 0x61));
    held.push(res);
  } else if (route === '/hang') {
    held.push(res);
  } else if (route.startsWith('/files/')) {
    const file = path.join(config.files, path.basename(route));
    if (!fs.existsSync(file)) {
      res.writeHead(404, {'Content-Length': '0'});
      res.end();
      return;
    }
    const data = fs.readFileSync(file);
    const mode = q.get('mode');
    if (mode === 'truncate') {
      res.writeHead(200, {'Content-Length': data.length});
      res.write(data.subarray(0, data.length >> 1), () => res.socket.destroy());
    } else if (mode === 'extra') {
      res.writeHead(200, {'Content-Length': data.length - 10});
      res.end(data);
    } else {
      res.writeHead(200, {'Content-Length': data.length});
      send(res, data);
    }
  } else {
    res.writeHead(404, {'Content-Length': '0'});
    res.end();
  }
}

let listening = 0;
for (const entry of config.servers) {
  const tls = {key: fs.readFileSync(entry.key), cert: fs.readFileSync(entry.cert)};
  // An "http2" server speaks HTTP/2 to clients that offer it (as real APIs do) and HTTP/1.1 otherwise.
  const server = entry.http2 ? http2.createSecureServer({...tls, allowHTTP1: true}) : https.createServer(tls);
  server.requestTimeout = 0;
  server.on('request', (req, res) => {
    const parts = [];
    req.on('data', (part) => parts.push(part));
    req.on('end', () => handle(entry, req, res, Buffer.concat(parts)));
  });
  server.listen(entry.port, entry.address, () => {
    if (++listening === config.servers.length) process.stdout.write('ready\n');
  });
}

// A release server for the update facility's tests, on 127.0.0.1 only.
//
//   node https_server.js <cert.pem> <key.pem> <root folder>
//
// Serves the files under <root folder> over https on a free port, and answers on a second,
// plain http port too (so that tests can check that a redirect to http is not followed).
// Prints {"https": port, "http": port} on one line once both listen; ends when its standard
// input closes.
//   /no-length/<path>       the file without a Content-Length (chunked)
//   /redirect-to-http/<path> a redirect to the same path on the http port
//   /redirect/<path>        a redirect to <path> on the https port
//   anything else           the file, or 404
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');

const [certFile, keyFile, rootFolder] = process.argv.slice(2);
const root = path.resolve(rootFolder);
const ports = {};

function fileFor(urlPath) {
  const file = path.resolve(root, '.' + path.posix.normalize(decodeURIComponent(urlPath)));
  return file.startsWith(root + path.sep) ? file : null;
}

function serve(request, response) {
  const url = new URL(request.url, 'https://127.0.0.1');
  let route = url.pathname;
  if (route.startsWith('/redirect-to-http/')) {
    response.writeHead(302, { Location: `http://127.0.0.1:${ports.http}/${route.slice(18)}` });
    return response.end();
  }
  if (route.startsWith('/redirect/')) {
    response.writeHead(302, { Location: `https://127.0.0.1:${ports.https}/${route.slice(10)}` });
    return response.end();
  }
  let announceLength = true;
  if (route.startsWith('/no-length/')) {
    announceLength = false;
    route = route.slice(10);
  }
  const file = fileFor(route);
  if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    return response.end('not found');
  }
  const body = fs.readFileSync(file);
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (announceLength) headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  // Several writes, so that the client sees the body arrive in pieces.
  for (let at = 0; at < body.length; at += 50000) response.write(body.subarray(at, at + 50000));
  response.end();
}

const secure = https.createServer(
  { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) }, serve);
const plain = http.createServer(serve);
secure.listen(0, '127.0.0.1', () => {
  ports.https = secure.address().port;
  plain.listen(0, '127.0.0.1', () => {
    ports.http = plain.address().port;
    process.stdout.write(JSON.stringify(ports) + '\n');
  });
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();

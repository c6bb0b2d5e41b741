// A small stand-in for the application's web server, with no dependencies: it listens where
// the desktop program asks it to (PORT, HOSTNAME), serves one page from its working folder's
// point of view, and offers a button that asks the program to stop this server.
'use strict';

const http = require('http');

const port = Number(process.env.PORT || 3456);
const host = process.env.HOSTNAME || '127.0.0.1';

const page = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Solvaren</title>
<style>
  body { font-family: system-ui, sans-serif; margin: 0; display: grid; place-items: center;
         min-height: 100vh; background: #f4f6f8; color: #1d2733; }
  main { text-align: center; }
  h1 { font-weight: 600; margin-bottom: 0.25em; }
  p { color: #4a5868; }
  button { font: inherit; padding: 0.5em 1.2em; border-radius: 6px; border: 1px solid #b3bfcc;
           background: white; cursor: pointer; }
  #status { min-height: 1.5em; }
</style>
</head>
<body>
<main>
  <h1>Solvaren is live</h1>
  <p>Served by process ${process.pid} on http://${host}:${port}, from ${escapeHtml(process.cwd())}.</p>
  <button id="stop">Stop the server</button>
  <p id="status"></p>
</main>
<script>
  const status = document.getElementById('status');
  document.getElementById('stop').addEventListener('click', async () => {
    const bridge = window.__oriel__;
    if (!bridge) {
      status.textContent = 'Not running inside the desktop program.';
      return;
    }
    try {
      await bridge.invoke('kill_server');
      status.textContent = 'The server has been stopped; this page stays as it is.';
    } catch (error) {
      status.textContent = 'Refused: ' + error;
    }
  });
</script>
</body>
</html>
`;

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

const server = http.createServer((request, response) => {
  if (request.url === '/' || request.url.startsWith('/?')) {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(page);
  } else {
    response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
    response.end('not found\n');
  }
});

server.listen(port, host, () => {
  console.log(`demo server listening on http://${host}:${port}`);
});

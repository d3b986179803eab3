// A static web server of one built site, on 127.0.0.1 and a free port, under a
// folder of its own (/demo/): only the site's own files are served, anything
// else is 404. Every path asked is passed to onRequest. With firstScript, the
// page runs that script before its own (as first-script.js, put first in its
// head): a test's hook for browsers whose driver cannot watch the page.

"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const prefix = "/demo/";
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
               ".wasm": "application/wasm"};

// Resolves to {server, url}: url is the site's address, ending in "/".
async function serveSite(siteDir, onRequest = () => {}, firstScript = null) {
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, "http://localhost").pathname;
    onRequest(pathname);
    const name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) || "index.html" : "";
    if (firstScript && name === "first-script.js") {
      response.writeHead(200, {"Content-Type": "text/javascript"}).end(firstScript);
      return;
    }
    const file = path.join(siteDir, name);
    if (!name || name.includes("/") || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    let content = fs.readFileSync(file);
    if (firstScript && name === "index.html")
      content = String(content).replace("<head>", '<head>\n<script src="first-script.js"></script>');
    response.end(content);
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return {server, url: `http://127.0.0.1:${server.address().port}${prefix}`};
}

module.exports = {serveSite, prefix};

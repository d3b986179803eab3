// A static web server of one built site, on 127.0.0.1 and a free port, under a
// folder of its own (/demo/): only the site's own files are served, anything
// else is 404. Every path asked is passed to onRequest.

"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const prefix = "/demo/";
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
               ".wasm": "application/wasm"};

// Resolves to {server, url}: url is the site's address, ending in "/".
async function serveSite(siteDir, onRequest = () => {}) {
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, "http://localhost").pathname;
    onRequest(pathname);
    const name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) || "index.html" : "";
    const file = path.join(siteDir, name);
    if (!name || name.includes("/") || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return {server, url: `http://127.0.0.1:${server.address().port}${prefix}`};
}

module.exports = {serveSite, prefix};

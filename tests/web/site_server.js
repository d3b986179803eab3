// A static web server of one built site, on 127.0.0.1 and a free port, under a
// folder of its own (/demo/): only the site's own files are served, anything
// else is 404. Every path asked is passed to onRequest. With firstScript, the
// page runs that script before its own (as first-script.js, put first in its
// head): a test's hook for browsers whose driver cannot watch the page.
//
// It serves as the README asks a host to: index.html with a short cache
// lifetime (host.indexCache, "no-cache" unless set) and every other file,
// named after its content, as kept for good. A test may change what it does
// between visits: host.siteDir (an update of the site), host.offline (every
// connection is dropped, as for a visitor without a network),
// host.policy (a Content-Security-Policy header on the page) and
// host.redirectFolder (false: /demo is answered with the page itself, as some
// hosts do, instead of a redirect to /demo/).

"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const prefix = "/demo/";
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
               ".wasm": "application/wasm"};

// Resolves to {server, url, host}: url is the site's address, ending in "/".
async function serveSite(siteDir, onRequest = () => {}, firstScript = null) {
  const host = {siteDir, offline: false, indexCache: "no-cache", policy: null, redirectFolder: true};
  const server = http.createServer((request, response) => {
    if (host.offline) {
      request.socket.destroy();
      return;
    }
    const pathname = new URL(request.url, "http://localhost").pathname;
    onRequest(pathname);
    if (pathname === prefix.slice(0, -1) && host.redirectFolder) {
      response.writeHead(301, {Location: prefix}).end();
      return;
    }
    const name = pathname === prefix.slice(0, -1) ? "index.html"
               : pathname.startsWith(prefix) ? pathname.slice(prefix.length) || "index.html" : "";
    if (firstScript && name === "first-script.js") {
      response.writeHead(200, {"Content-Type": "text/javascript", "Cache-Control": "max-age=31536000"})
        .end(firstScript);
      return;
    }
    const file = path.join(host.siteDir, name);
    if (!name || name.includes("/") || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = {"Content-Type": types[path.extname(file)] || "application/octet-stream",
                     "Cache-Control": name === "index.html" ? host.indexCache : "max-age=31536000, immutable"};
    if (name === "index.html" && host.policy)
      headers["Content-Security-Policy"] = host.policy;
    response.writeHead(200, headers);
    let content = fs.readFileSync(file);
    if (firstScript && name === "index.html")
      content = String(content).replace("<head>", '<head>\n<script src="first-script.js"></script>');
    response.end(content);
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return {server, host, url: `http://127.0.0.1:${server.address().port}${prefix}`};
}

module.exports = {serveSite, prefix};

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
// hosts do, instead of a redirect to /demo/), host.noCache (a pattern: files
// whose names match are sent with "no-cache", so a browser asks for them on
// every visit). A bad network: host.latencyMs before each
// answer, host.bytesPerSecond for each answer's body, host.cut ({pattern,
// bytes}: the connection of a file whose name matches is dropped after that
// many bytes of its body), host.corrupt (a pattern: such a file is sent cut to
// half its length, with status 200 and that length).

"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const prefix = "/demo/";
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
               ".wasm": "application/wasm"};

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Writes the body, at most bytesPerSecond (0: at once), and drops the
// connection once cutAt bytes have gone.
async function send(response, content, cutAt, bytesPerSecond) {
  const chunk = bytesPerSecond ? Math.max(1, Math.round(bytesPerSecond / 20)) : content.length;
  for (let sent = 0; sent < content.length; sent += chunk) {
    if (sent > 0)
      await sleep(50);
    const end = Math.min(content.length, sent + chunk, cutAt);
    response.write(content.subarray(sent, end));
    if (end === cutAt) {
      await new Promise(resolve => response.socket ? response.socket.write("", resolve) : resolve());
      response.destroy();
      return;
    }
  }
  response.end();
}

// Resolves to {server, url, host}: url is the site's address, ending in "/".
async function serveSite(siteDir, onRequest = () => {}, firstScript = null) {
  const host = {siteDir, offline: false, indexCache: "no-cache", policy: null, redirectFolder: true,
                noCache: null, latencyMs: 0, bytesPerSecond: 0, cut: null, corrupt: null};
  const server = http.createServer(async (request, response) => {
    if (host.latencyMs)
      await sleep(host.latencyMs);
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
                     "Cache-Control": name === "index.html" ? host.indexCache
                                    : host.noCache && host.noCache.test(name) ? "no-cache" : "max-age=31536000, immutable"};
    if (name === "index.html" && host.policy)
      headers["Content-Security-Policy"] = host.policy;
    let content = fs.readFileSync(file);
    if (firstScript && name === "index.html")
      content = Buffer.from(String(content).replace("<head>", '<head>\n<script src="first-script.js"></script>'));
    if (host.corrupt && host.corrupt.test(name))
      content = content.subarray(0, content.length >> 1);
    response.writeHead(200, {...headers, "Content-Length": content.length});
    const cutAt = host.cut && host.cut.pattern.test(name) ? host.cut.bytes : Infinity;
    await send(response, content, cutAt, host.bytesPerSecond);
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return {server, host, url: `http://127.0.0.1:${server.address().port}${prefix}`};
}

module.exports = {serveSite, prefix};

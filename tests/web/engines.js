// The three browser engines the page is tested in, behind one small interface,
// so that the same checks run in each:
//
//   missing(name)                why the engine cannot run here ("" when it can)
//   const browser = await launch(name)     "chromium", "firefox" or "webkit"
//   browser.version, browser.firstScript  (a script the site must run first, or null)
//   const page = await browser.newPage({width, height}, ratio)  a fresh page, empty cache, viewport in CSS
//                                      pixels, ratio device pixels to a CSS pixel (1 if not given)
//   browser.setsRatio(ratio)  whether newPage can set that ratio
//   browser.looksWhileLoading  whether evaluate runs while a page is still loading
//   browser.keepsCacheStorage  whether what a page puts in Cache Storage is there on its next visit
//   await page.goto(url)  await page.evaluate(fn, arg)  await page.screenshot() (PNG of the viewport)
//   await page.press("Control+r")  await page.click(x, y)
//   await page.problems() (console and page errors)  await page.requests() (URLs asked)  await page.close()
//   await browser.close()
//
// chromium is driven by playwright-core, Firefox ESR by puppeteer-core over
// WebDriver BiDi, WebKitGTK's MiniBrowser by WebKitWebDriver over W3C WebDriver
// (plain fetch) on a private Xvfb. All of them are the system's own browsers;
// nothing is downloaded. CHROMIUM, FIREFOX, WEBKIT_WEBDRIVER and MINIBROWSER may
// name other binaries.

"use strict";
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const {execFileSync, spawn} = require("node:child_process");

// MiniBrowser lives in the multiarch library folder of libwebkit2gtk-4.1-0.
function miniBrowserPath() {
  if (process.env.MINIBROWSER)
    return process.env.MINIBROWSER;
  for (const folder of fs.existsSync("/usr/lib") ? fs.readdirSync("/usr/lib") : []) {
    const candidate = path.join("/usr/lib", folder, "webkit2gtk-4.1", "MiniBrowser");
    if (fs.existsSync(candidate))
      return candidate;
  }
  return "MiniBrowser";
}

const programs = {
  chromium: [process.env.CHROMIUM || "/usr/bin/chromium"],
  firefox: [process.env.FIREFOX || "/usr/bin/firefox-esr"],
  webkit: [process.env.WEBKIT_WEBDRIVER || "WebKitWebDriver", miniBrowserPath(), "Xvfb"],
};

function onPath(program) {
  if (program.includes("/"))
    return fs.existsSync(program);
  return (process.env.PATH || "").split(":").some(folder => fs.existsSync(path.join(folder, program)));
}

function missing(name) {
  const absent = programs[name].filter(program => !onPath(program));
  return absent.length ? absent.join(", ") + " not installed (tools/install-deps --test installs it)" : "";
}

async function launch(name) {
  return {chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit}[name]();
}

// What a chromium or Firefox page reports as it goes (both drivers emit the same
// events): its console and page errors, and every URL it asks for.
function watchPage(page) {
  const problems = [], requests = [];
  page.on("pageerror", error => problems.push("page error: " + error.message));
  page.on("console", entry => { if (entry.type() === "error") problems.push("console error: " + entry.text()); });
  page.on("request", request => requests.push(request.url()));
  return {problems: async () => problems, requests: async () => requests};
}

async function launchChromium() {
  const {chromium} = require("playwright-core");
  const browser = await chromium.launch({executablePath: programs.chromium[0], args: ["--no-sandbox"]});
  return {
    version: "chromium " + browser.version(),
    firstScript: null,
    setsRatio: () => true,
    looksWhileLoading: true,
    keepsCacheStorage: true,
    async newPage(viewport, ratio = 1) {
      const context = await browser.newContext({viewport, deviceScaleFactor: ratio});
      const page = await context.newPage();
      const seen = watchPage(page);
      // A character the keyboard layout lacks (é, €), as the browser gets it from a keyboard that has it.
      const typeCharacter = async character => {
        const session = await context.newCDPSession(page);
        for (const type of ["keyDown", "keyUp"])
          await session.send("Input.dispatchKeyEvent", {type, key: character, text: character});
        await session.detach();
      };
      return {
        goto: url => page.goto(url),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        screenshot: () => page.screenshot(),
        press: chord => /^[^\0-\x7f]$/u.test(chord) ? typeCharacter(chord) : page.keyboard.press(chord),
        click: (x, y) => page.mouse.click(x, y),
        ...seen,
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

async function launchFirefox() {
  const puppeteer = require("puppeteer-core");
  const browser = await puppeteer.launch({browser: "firefox", executablePath: programs.firefox[0], headless: true});
  return {
    version: await browser.version(),
    firstScript: null,
    setsRatio: () => true,
    looksWhileLoading: true,
    keepsCacheStorage: true,
    async newPage(viewport, ratio = 1) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({...viewport, deviceScaleFactor: ratio});
      const seen = watchPage(page);
      return {
        goto: url => page.goto(url),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        screenshot: async () => Buffer.from(await page.screenshot()),
        async press(chord) {
          const keys = chord.split("+").map(key => key === "Space" ? " " : key);  // BiDi knows Space as " "
          const key = keys.pop();
          for (const modifier of keys)
            await page.keyboard.down(modifier);
          await page.keyboard.press(key);
          for (const modifier of keys.reverse())
            await page.keyboard.up(modifier);
        },
        click: (x, y) => page.mouse.click(x, y),
        ...seen,
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// WebKit: W3C WebDriver has no console or network events, so the site runs
// this first (browser.firstScript): it keeps the page's errors, and the page's
// resource timing lists what it asked for. Nor does it run a script before the
// page's load event, which WebKitGTK 2.54 holds back until the wasm is whole:
// the loading line's bytes so far are kept as they change, before the first frame.
const problemRecorder = `"use strict";
window.problemsSeen = [];
window.progressSeen = [];
new MutationObserver(() => {
  const text = document.getElementById("text"), line = document.getElementById("progress");
  const said = text && text.textContent === "Loading …" && text.getAttribute("role") === "status" &&
               line.textContent;
  if (said && window.vgademo.firstFrameMs === null && progressSeen.at(-1) !== said)
    progressSeen.push(said);
}).observe(document, {subtree: true, childList: true, characterData: true});
addEventListener("error", event => problemsSeen.push(event.message ? "page error: " + event.message
    : "failed to load: " + ((event.target && (event.target.src || event.target.href)) || "?")), true);
addEventListener("unhandledrejection", event => problemsSeen.push("page error: " + event.reason));
document.addEventListener("securitypolicyviolation", event => problemsSeen.push(
    "blocked by the content security policy: " + event.violatedDirective + " " + event.blockedURI));
(() => {
  const error = console.error;
  console.error = (...parts) => {
    problemsSeen.push("console error: " + parts.join(" "));
    error.apply(console, parts);
  };
})();
`;

// The WebDriver key values of the keys the checks press (W3C WebDriver, "Keyboard actions").
const webDriverKeys = {Control: "\uE009", Alt: "\uE00A", Shift: "\uE008", Meta: "\uE03D", Space: " ",
                       Enter: "\uE007", ArrowLeft: "\uE012", ArrowRight: "\uE014", F5: "\uE035",
                       F11: "\uE03B", F12: "\uE03C"};

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer().on("error", reject);
  probe.listen(0, "127.0.0.1", () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// An X server of our own: -displayfd picks a display number no one else uses.
function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                     {stdio: ["ignore", "ignore", "ignore", "pipe"]});
  return new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", chunk => {
      text += chunk;
      if (text.endsWith("\n"))
        resolve({xvfb, display: ":" + text.trim()});
    });
    xvfb.on("exit", status => reject(new Error("Xvfb ended with status " + status)));
  });
}

// WebKitWebDriver on a free port; tried again should another program take the port first.
async function startWebDriver(display) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const driver = spawn(programs.webkit[0], ["--port=" + port], {stdio: ["ignore", "ignore", "pipe"],
                                                                   env: {...process.env, DISPLAY: display}});
    let errors = "", ended = false;
    driver.stderr.on("data", chunk => { errors += chunk; });
    driver.on("exit", () => { ended = true; });
    const base = `http://127.0.0.1:${port}`;
    for (let wait = 0; wait < 200 && !ended; ++wait) {
      if (await fetch(base + "/status").then(response => response.ok, () => false))
        return {driver, base};
      await sleep(25);
    }
    driver.kill();
    if (attempt === 2)
      throw new Error("WebKitWebDriver did not start: " + errors);
  }
}

async function launchWebKit() {
  const {xvfb, display} = await startXvfb();
  const {driver, base} = await startWebDriver(display);
  // Our X server and driver end with us, however the test ends.
  const stop = () => {
    driver.kill();
    xvfb.kill();
  };
  process.on("exit", stop);
  const command = async (method, where, body) => {
    const response = await fetch(base + where, {method, headers: {"Content-Type": "application/json"},
                                                body: body === undefined ? undefined : JSON.stringify(body)});
    const {value} = await response.json();
    if (!response.ok)
      throw new Error(`WebDriver ${method} ${where}: ${value.error}: ${value.message}`);
    return value;
  };
  const version = execFileSync(programs.webkit[1], ["--version"], {env: {...process.env, DISPLAY: display}})
    .toString().trim();
  return {
    version: "MiniBrowser " + version,
    firstScript: problemRecorder,
    // WebKitGTK takes its ratio from GTK's scale (GDK_SCALE), a whole number.
    setsRatio: ratio => Number.isInteger(ratio),
    looksWhileLoading: false,  // W3C WebDriver waits for the page's load event first
    // MiniBrowser's automation session: the cache's name stays, its entries are gone on the next visit.
    keepsCacheStorage: false,
    // A session is a MiniBrowser of its own: a fresh page with an empty cache.
    async newPage(viewport, ratio = 1) {
      if (!Number.isInteger(ratio))
        throw new Error("WebKitGTK's MiniBrowser cannot be given a device-pixel ratio of " + ratio);
      const {sessionId} = await command("POST", "/session", {capabilities: {alwaysMatch: {
        "webkitgtk:browserOptions": ratio === 1 ? {binary: programs.webkit[1], args: ["--automation"]}
          : {binary: "/usr/bin/env", args: ["GDK_SCALE=" + ratio, programs.webkit[1], "--automation"]}}}});
      const session = `/session/${sessionId}`;
      const evaluate = async (fn, arg) => {
        const script = `const done = arguments[1];
          Promise.resolve(arguments[0]).then(${fn}).then(value => done({value}),
                                                          error => done({error: String(error)}));`;
        const args = [arg === undefined ? null : arg];
        const result = await command("POST", session + "/execute/async", {script, args});
        if (result.error)
          throw new Error("in the page: " + result.error);
        return result.value;
      };
      // The window is sized so that its viewport, inside MiniBrowser's toolbar, is the one asked for.
      await command("POST", session + "/window/rect", viewport);
      const inner = await evaluate(() => ({width: innerWidth, height: innerHeight}));
      await command("POST", session + "/window/rect", {width: 2 * viewport.width - inner.width,
                                                       height: 2 * viewport.height - inner.height});
      const perform = actions => command("POST", session + "/actions", {actions})
        .then(() => command("DELETE", session + "/actions"));
      return {
        goto: url => command("POST", session + "/url", {url}),
        evaluate,
        screenshot: async () => Buffer.from(await command("GET", session + "/screenshot"), "base64"),
        press(chord) {
          const keys = chord.split("+").map(key => webDriverKeys[key] || key);
          return perform([{type: "key", id: "keyboard", actions: [
            ...keys.map(value => ({type: "keyDown", value})),
            ...keys.reverse().map(value => ({type: "keyUp", value}))]}]);
        },
        click: (x, y) => perform([{type: "pointer", id: "mouse", parameters: {pointerType: "mouse"}, actions: [
          {type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport"},
          {type: "pointerDown", button: 0}, {type: "pointerUp", button: 0}]}]),
        problems: () => evaluate(() => window.problemsSeen || ["the problem recorder did not run"]),
        requests: () => evaluate(() => [location.href,
                                        ...performance.getEntriesByType("resource").map(entry => entry.name)]),
        close: () => command("DELETE", session),
      };
    },
    async close() {
      process.off("exit", stop);
      stop();
    },
  };
}

module.exports = {missing, launch};

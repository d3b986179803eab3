// The page around the demo: it loads and starts the program, fits the picture
// to the window in whole device pixels (or, on a phone and where even one
// device pixel per VGA pixel does not fit, at the size that fills the room),
// has the driver draw it at the size it is shown, names the screen in a quiet
// line under it (and to screen readers), hands keys and presses on the page to
// the browser driver (platform/web/web_display.cpp), and says in the page why
// the demo could not start when it cannot. window.vgademo tells a test how the run went. Only
// Module and vgademo are global: vgademo.js shares the scope.
(() => {
"use strict";
performance.mark("vgademo: page.js runs");  // marks of where the start's time goes, read by bench/measure-web
document.documentElement.classList.add("scripted");
addEventListener("DOMContentLoaded", () => document.querySelectorAll(".unscripted").forEach(line => line.remove()));
document.getElementById("early").remove();

// The site's other files; the build gives each a name that changes with its content.
const files = {program: "vgademo.js", wasm: "vgademo.wasm", style: "vgademo.css", icon: "icon.svg"};

const element = id => document.getElementById(id);
const canvas = element("screen");
const status = element("status");
const about = element("about");  // the picture's text alternative
const run = window.vgademo = {firstFrameMs: null, exitStatus: null, ended: false, screen: 0, failure: null,
                              loadingMs: null};
const frame = {width: canvas.width, height: canvas.height};  // the program's, in VGA pixels
let keyName = 0;  // where the driver takes a key's name; 0 until it is running
const demoLines = [];  // what the program wrote: its error line

// The demo's screens by the caption it writes on each.
const screens = [
  ["Sin", "one full period of the sine, light-red points over white axes through the centre"],
  ["Cos", "one full period of the cosine, light-red points over white axes through the centre"],
  ["Lines", "three nested diamonds around the centre, each drawn by a different way of plotting a line: " +
            "floating-point interpolation (inner, light red), fixed-point interpolation (middle, light magenta) " +
            "and incremental fixed-point stepping (outer, yellow)"],
];

// Shows lines of text in place of the picture.
function say(lines, offerRerun) {
  canvas.style.display = "none";
  about.textContent = status.textContent = progress.textContent = "";
  loading.said = false;
  element("text").textContent = lines.join("\n");
  element("again").hidden = !offerRerun;
}

// Once the demo has taken half a second to start, the page says that it is
// loading (read out once) and, in a line of its own under that, how many bytes
// of its program have come so far. index.html says the first part itself until
// this script runs (vgademo.css shows it after half a second).
const progress = element("progress");
const loading = {bytes: 0, total: 0, answered: false, said: false};  // answered: the wasm's body is coming
const kLoadingAfterMs = 500;

function sayLoading() {
  if (element("text").textContent || run.firstFrameMs !== null || canvas.style.display === "block")
    return;  // something else said, or the picture there
  say(["Loading …"], false);
  loading.said = true;
  run.loadingMs = performance.now();
  showProgress();
}

function showProgress() {
  if (!loading.said || !loading.answered)
    return;
  const kB = bytes => Math.round(bytes / 1000).toLocaleString("en");
  progress.textContent = loading.total ? `${kB(loading.bytes)} kB of ${kB(loading.total)} kB` : `${kB(loading.bytes)} kB`;
}

// The first reason the demo cannot start is the one said, except that a
// policy that blocks it is said over what it made fail.
let failureRank = 0;
function fail(line, rank = 1, again = false) {
  if (rank < failureRank || (rank === failureRank && !again))
    return;
  failureRank = rank;
  run.failure = line;
  say([line], false);
}
const failureStart = () => run.screen ? "The demo stopped: " : "The demo could not start: ";

// How many device pixels wide and high the picture can be in the room given
// (in CSS pixels). Where 640 x 480 device pixels fit, a whole number of device
// pixels per VGA pixel, so that every pixel is the same size at any ratio of
// device to CSS pixels; but where that would leave the picture well short of
// the room on a dense screen (a phone, whose ratio is 2 or more), and in a
// room smaller than the frame, the whole room at any size, which the driver
// then draws itself at that size (drawn: true): enlarged, each VGA pixel at
// least one device pixel, or reduced, pixel for pixel, so every line stays.
// A whole multiple the browser enlarges, pixelated (vgademo.css): less for
// the first frame to wait for than a canvas of that size drawn in full.
const kFilledShare = 0.85;
function pictureSize(width, height, ratio) {
  const across = width * ratio / frame.width, down = height * ratio / frame.height;
  const fits = Math.min(across, down) + 1e-6;
  const scale = Math.floor(fits);
  if (scale >= 1 && (ratio < 2 || scale / fits >= kFilledShare))
    return {width: frame.width * scale, height: frame.height * scale, drawn: false};
  return {width: Math.max(1, Math.floor(frame.width * fits)), height: Math.max(1, Math.floor(frame.height * fits)),
          drawn: true};
}

// The smallest number of CSS pixels that is also a whole number of device
// pixels (2 at a ratio of 1.5, 4 at 1.25 or 1.75): the picture's corner is put
// on a multiple of it, where the browser paints it without blurring.
function alignment(ratio) {
  for (let step = 1; step <= 16; ++step)
    if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6)
      return step;
  return 1;
}

// Places the picture, centred, with the quiet line under it where that costs
// the picture nothing, and has the driver draw it again where the size it
// draws it at changed. The canvas is given its size in device pixels as CSS
// pixels and scaled down by the ratio: a box of 640 / 3 CSS pixels is laid out
// a little short (chromium snaps it to 213 CSS pixels under device emulation,
// 639 device pixels), a transform is not, so every engine shows it on whole
// device pixels.
function fit() {
  const ratio = devicePixelRatio || 1;
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight;
  status.classList.remove("unseen");
  const line = status.textContent ? status.offsetHeight : 0;
  const picture = pictureSize(width, height, ratio);
  const withLine = pictureSize(width, height - line, ratio);
  const lineShown = line > 0 && withLine.width === picture.width && withLine.height === picture.height;
  const pictureWidth = picture.width / ratio, pictureHeight = picture.height / ratio;
  // Nearest the middle of the room, on a multiple of the step, inside the room where it fits.
  const step = alignment(ratio);
  const centred = (room, size) =>
    Math.max(0, Math.min(Math.round((room - size) / 2 / step), Math.floor((room - size) / step)) * step);
  const left = centred(width, pictureWidth);
  const top = centred(height - (lineShown ? line : 0), pictureHeight);
  canvas.style.width = picture.width + "px";
  canvas.style.height = picture.height + "px";
  canvas.style.transform = `scale(${1 / ratio})`;
  canvas.style.left = left + "px";
  canvas.style.top = top + "px";
  status.style.top = top + pictureHeight + "px";
  status.classList.toggle("unseen", !lineShown);
  const drawn = picture.drawn ? [picture.width, picture.height] : [0, 0];  // 0: at the frame's own size
  if (drawn[0] !== Module.pictureWidth || drawn[1] !== Module.pictureHeight) {
    [Module.pictureWidth, Module.pictureHeight] = drawn;
    if (keyName)
      Module._vgademo_web_redraw();
  }
}

// A change of the device-pixel ratio (zoom, another monitor) fits the picture again.
function refitOnNewPixelRatio() {
  matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener("change", () => {
    fit();
    refitOnNewPixelRatio();
  }, {once: true});
}

// Names the screen the program has put on the canvas.
function nameScreen(caption) {
  const index = screens.findIndex(([name]) => name === caption);
  run.screen = index + 1;
  if (index < 0)
    return;
  const [name, shows] = screens[index];
  const last = index === screens.length - 1;
  // The picture's name says what it shows; the line under it, read out when
  // it changes, which screen it is: no text is in both.
  about.textContent = `${name}: ${shows}.`;
  status.textContent = `${name} · screen ${index + 1} of ${screens.length} · ` +
                       `any key or a tap ${last ? "ends the demo" : "goes on"}`;
  fit();
}

// Gives a key to the driver; true if the demo took it.
function giveKey(name, modifiers) {
  if (!keyName || typeof name !== "string")
    return false;
  const length = Module.stringToUTF8(name, keyName, 32);
  return Module._vgademo_web_key(length, modifiers) === 1;
}

// The key the person pressed, unless it is one of the browser's (the driver decides).
function onKey(event) {
  const altGraph = event.getModifierState && event.getModifierState("AltGraph");
  const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) | (altGraph ? 8 : 0) |
    (event.shiftKey ? 16 : 0);
  if (giveKey(event.key, modifiers))
    event.preventDefault();
}

// A click or a tap anywhere on the page but its button is Enter, so the demo
// can be used without a keyboard.
function onPress(event) {
  const onButton = event.target instanceof Element && event.target.closest("button");
  if (event.isPrimary && event.button === 0 && !onButton && giveKey("Enter", 0))
    event.preventDefault();
}

// What the page needs of a content security policy, directive by directive.
// The inline script's hash is the one of the slash redirect in index.html.
const policyNeeds = {
  "script-src": "'self' 'wasm-unsafe-eval' 'sha256-qFwEUzdpYn4oXzCDnrr7CQ5rm7/HUR5jtcDlJJBF2Mc='",
  "connect-src": "'self'",
  "style-src": "'self'",
  "img-src": "'self'",
};
const policyBlocks = new Map();  // each directive of policyNeeds seen blocking: what it blocked
let policyFailed = false;

function policyBlocked(directive, what) {
  if (!policyBlocks.has(directive))
    policyBlocks.set(directive, new Set());
  policyBlocks.get(directive).add(what);
}

// Says every directive a policy must change for the demo, once a block has
// stopped it; said again as further blocks come to light.
function sayPolicyFailure() {
  const needed = Object.keys(policyNeeds).filter(directive => policyBlocks.has(directive))
    .map(directive => `${directive} ${policyNeeds[directive]} (for ${[...policyBlocks.get(directive)].join(", ")})`);
  fail(`${failureStart()}a content security policy blocks it. It needs ${needed.join("; ")}.`, 2, true);
}

// A policy that keeps the program from loading or compiling stops the demo;
// then whatever else the policy blocks is looked for, so that the host can
// mend it all at once. Other blocks alone do not stop the demo (the slash
// redirect is not needed where the address has its slash); a report-only
// policy blocks nothing.
function onPolicyViolation(event) {
  const directive = (event.effectiveDirective || event.violatedDirective || "").split(" ")[0]
    .replace(/-(elem|attr)$/, "");
  if (event.disposition === "report" || run.screen || !(directive in policyNeeds))
    return;
  const uri = event.blockedURI || "";
  onPolicyBlock(directive, uri === "wasm-eval" ? "WebAssembly" : uri === "inline" ? "the slash redirect"
                         : uri.slice(uri.lastIndexOf("/") + 1) || uri);
}

function onPolicyBlock(directive, what) {
  policyBlocked(directive, what);
  if (policyFailed) {
    sayPolicyFailure();
  } else if ((directive === "script-src" && what !== "the slash redirect") || directive === "connect-src") {
    policyFailed = true;
    lookForOtherBlocks();
    sayPolicyFailure();
  }
}

// Whether a policy keeps WebAssembly from running: an empty module, compiled
// and instantiated (WebKit refuses only the second, and reports no violation).
function wasmBlocked() {
  try {
    new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0])));
    return false;
  } catch {
    return true;
  }
}

// What else the policy blocks that this script could not see: WebAssembly
// (compiled from a few bytes), the slash redirect (blocked before this script
// ran, it left no mark), and the style sheet and icon (asked for again: the
// blocks that come of it are seen).
function lookForOtherBlocks() {
  if (wasmBlocked())
    policyBlocked("script-src", "WebAssembly");
  if (document.documentElement.dataset.slash !== "checked")
    policyBlocked("script-src", "the slash redirect");
  const sheet = document.createElement("link");
  sheet.rel = "stylesheet";
  sheet.href = files.style;
  document.head.append(sheet);
  new Image().src = files.icon;
}

const httpStatus = response => `HTTP ${response.status}${response.statusText ? " " + response.statusText : ""}`;

// Why a file of the site did not load, as far as asking for it again tells.
async function whyNotLoaded(name) {
  try {
    const response = await fetch(name, {cache: "no-store"});
    return response.ok ? "the browser did not take it" : httpStatus(response);
  } catch (error) {
    return "the network failed: " + error.message;
  }
}

// The page's own store of the wasm, kept beside the browser's cache: a
// revisit without a network finds it there in every browser (WebKit's fetch()
// may not be given what its cache holds). Its name changes with its content,
// so what is kept under it never goes stale; other versions are forgotten.
// None where the browser has no such store (a page not served over HTTPS or
// from this machine) or refuses it.
async function openStore() {
  try {
    return window.caches ? await caches.open("vgademo " + new URL(".", location.href).pathname) : null;
  } catch {
    return null;
  }
}

function keep(store, response) {
  const url = new URL(files.wasm, location.href).href;
  store.put(url, response)
    .then(() => store.keys())
    .then(requests => Promise.all(requests.filter(request => request.url !== url).map(request => store.delete(request))))
    .catch(() => {});  // not kept: a visit without a network will not find it
}

const keptProgram = () => openStore().then(store => store && store.match(files.wasm)).catch(() => undefined);

// Resolves once the first frame is on the screen: what can wait waits for it.
let frameShown;
const firstFrameShown = new Promise(resolve => { frameShown = resolve; });

// Counts the bytes of a copy of the wasm's body for the loading line as they
// come, beside the compiler, which reads its own copy straight from the
// network. Resolves to whether the connection failed on the way.
async function countBytes(response) {
  const encoded = response.headers.has("Content-Encoding");
  loading.total = encoded ? 0 : Number(response.headers.get("Content-Length")) || 0;
  loading.answered = true;
  showProgress();
  const reader = response.body.getReader();
  try {
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      loading.bytes += chunk.value.byteLength;
      showProgress();
    }
    return false;
  } catch {
    return true;
  }
}

// A host that sends the wasm with a type other than application/wasm gets it
// compiled from the whole file, still fetched once.
async function compile(response) {
  const type = (response.headers.get("Content-Type") || "").split(";")[0].trim().toLowerCase();
  return type === "application/wasm" ? WebAssembly.compileStreaming(response)
                                     : WebAssembly.compile(await response.arrayBuffer());
}

const compileKept = response => compile(response).catch(error => {
  throw new Error(`${files.wasm} did not compile (${error.message})`);
});

// Fetches and compiles the program's WebAssembly while its script loads: from
// the network (or the browser's cache), else from the page's store, where it
// is kept only once it has compiled, and only after the first frame (writing
// it slows the first frame down). Each failure says why: the network, the
// server's answer, the connection broken on the way, or the file itself.
async function compileProgram() {
  let response;
  try {
    // Asked as index.html's preload link asks (no-cors, with credentials), so
    // that it is that request in every engine; from the page's own site, the
    // answer is readable all the same.
    response = await fetch(files.wasm, {mode: "no-cors", credentials: "include"});
  } catch (error) {
    const kept = await keptProgram();
    if (kept)
      return compileKept(kept);
    throw new Error(`${files.wasm} did not load (the network failed: ${error.message})`);
  }
  if (!response.ok)
    throw new Error(`${files.wasm} did not load (${httpStatus(response)})`);
  performance.mark("vgademo: fetched");
  const copy = response.clone();  // now, before the compiler reads the body
  const broke = countBytes(response.clone());
  try {
    const module = await compile(response);
    performance.mark("vgademo: compiled");
    firstFrameShown.then(openStore).then(store => store && keep(store, copy));
    return module;
  } catch (error) {
    if (!await broke)
      throw new Error(`${files.wasm} did not compile (${error.message})`);
    const kept = await keptProgram();
    if (kept)
      return compileKept(kept);
    // A preloaded answer may come to the page only once whole: nothing counted.
    const of = loading.total ? ` of ${loading.total.toLocaleString("en")}` : "";
    const where = loading.bytes ? `after ${loading.bytes.toLocaleString("en")}${of} bytes` : "on the way";
    throw new Error(`${files.wasm} did not load (the connection broke ${where})`);
  }
}

function loadProgram() {
  const program = compileProgram();
  // WebKitGTK 2.54 refuses to compile under a policy without 'wasm-unsafe-eval'
  // (earlier ones refused to instantiate), and reports no violation.
  program.catch(error => wasmBlocked() ? onPolicyBlock("script-src", "WebAssembly")
                                       : fail(failureStart() + error.message + "."));
  Module.instantiateWasm = (imports, receiveInstance) => {
    program.then(module => WebAssembly.instantiate(module, imports)
                             .then(instance => receiveInstance(instance, module), error => {
                               if (wasmBlocked())
                                 onPolicyBlock("script-src", "WebAssembly");
                               else
                                 fail(`${failureStart()}${files.wasm} could not be started (${error.message}).`);
                             }),
                 () => {});  // already said
    return {};
  };
  const script = document.createElement("script");
  script.src = files.program;
  script.addEventListener("error", async () =>
    fail(`${failureStart()}${files.program} did not load (${await whyNotLoaded(script.src)}).`));
  document.body.append(script);
}

const Module = window.Module = {
  print: line => demoLines.push(line),
  pictureWidth: 0,  // the size the driver draws the frame at, in device pixels; 0 for the frame's own
  pictureHeight: 0,
  onDisplayOpened(width, height) {
    performance.mark("vgademo: opened");
    frame.width = width;
    frame.height = height;
    if (loading.said)
      say([], false);
    canvas.style.display = "block";
    fit();
  },
  onFrame(caption) {
    nameScreen(caption);
    if (run.firstFrameMs === null) {
      performance.mark("vgademo: drawn");
      run.firstFrameMs = 0;
      requestAnimationFrame(() => {
        run.firstFrameMs = performance.now();
        setTimeout(frameShown);  // once the frame is painted
      });
    }
  },
  onDisplayClosed() {
    run.ended = true;
    say(["The demo has ended."], true);
  },
  async onRuntimeInitialized() {
    performance.mark("vgademo: started");
    keyName = Module._vgademo_web_key_name();
    try {
      run.exitStatus = await Module.ccall("main", "number", ["number", "number"], [0, 0], {async: true});
    } catch (ending) {
      if (!ending || ending.name !== "ExitStatus")
        throw ending;
      run.exitStatus = ending.status;  // the demo called exit
    }
    if (run.exitStatus !== 0 && !run.ended)
      say(["The demo could not open its display: it needs a canvas with 2D drawing, which this browser does not give it.",
           ...demoLines], false);
  },
};

document.addEventListener("securitypolicyviolation", onPolicyViolation);
addEventListener("error", event => fail(failureStart() + event.message));
addEventListener("unhandledrejection", event => fail(failureStart() + String(event.reason && event.reason.message || event.reason)));
addEventListener("resize", fit);
addEventListener("keydown", onKey);
addEventListener("pointerdown", onPress);
element("again").addEventListener("click", () => location.reload());
refitOnNewPixelRatio();

if (location.protocol === "file:") {
  fail("This page was opened as a file, and a browser loads the demo only over HTTP: serve its folder, " +
       "for example with python3 -m http.server -d build-web/site, and open http://localhost:8000/.");
} else if (typeof WebAssembly !== "object") {
  say(["This browser has no WebAssembly, which the demo needs.", "Error: Graphics hardware not detected"], false);
} else {
  loadProgram();
  setTimeout(sayLoading, Math.max(0, kLoadingAfterMs - performance.now()));
}
})();

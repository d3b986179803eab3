// The page around the demo: it loads and starts the program, fits the picture
// to the window in whole device pixels, names the screen in a quiet line under
// it (and to screen readers), hands keys and presses on the page to the
// browser driver (platform/web/web_display.cpp), and says in the page why the
// demo could not start when it cannot. window.vgademo tells a test how the run
// went. Only Module and vgademo are global: vgademo.js shares the scope.
(() => {
"use strict";
document.documentElement.classList.add("scripted");
addEventListener("DOMContentLoaded", () => document.querySelectorAll(".unscripted").forEach(line => line.remove()));

const element = id => document.getElementById(id);
const canvas = element("screen");
const status = element("status");
const about = element("about");  // the picture's text alternative
const hint = element("hint");
const run = window.vgademo = {firstFrameMs: null, exitStatus: null, ended: false, screen: 0, failure: null};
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
  about.textContent = hint.textContent = "";
  element("text").textContent = lines.join("\n");
  element("again").hidden = !offerRerun;
}

// The first reason the demo cannot start is the one said, except that a
// policy that blocks it is said over what it made fail.
let failureRank = 0;
function fail(line, rank = 1) {
  if (rank <= failureRank)
    return;
  failureRank = rank;
  run.failure = line;
  say([line], false);
}
const failureStart = () => run.screen ? "The demo stopped: " : "The demo could not start: ";

// How many device pixels wide and high the picture can be in the room given
// (in CSS pixels). Where 640 x 480 CSS pixels fit, a whole number of device
// pixels per VGA pixel, so that every pixel is the same size at any ratio of
// device to CSS pixels; in a smaller room (a phone, say) the whole picture,
// scaled down to fit.
function pictureSize(width, height, ratio) {
  const across = width / canvas.width, down = height / canvas.height;
  const scale = across >= 1 && down >= 1 ? Math.floor(Math.min(across, down) * ratio + 1e-9)
                                         : Math.min(across, down) * ratio;
  return {width: canvas.width * scale, height: canvas.height * scale};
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
// the picture nothing.
function fit() {
  const ratio = devicePixelRatio || 1;
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight;
  hint.classList.remove("unseen");
  const line = hint.textContent ? status.offsetHeight : 0;
  const whole = pictureSize(width, height, ratio);
  const withLine = pictureSize(width, height - line, ratio);
  const lineShown = line > 0 && withLine.width >= whole.width;
  const picture = lineShown ? withLine : whole;
  const pictureWidth = picture.width / ratio, pictureHeight = picture.height / ratio;
  // Nearest the middle of the room, on a multiple of the step, inside the room where it fits.
  const step = alignment(ratio);
  const centred = (room, size) =>
    Math.max(0, Math.min(Math.round((room - size) / 2 / step), Math.floor((room - size) / step)) * step);
  const left = centred(width, pictureWidth);
  const top = centred(height - (lineShown ? line : 0), pictureHeight);
  canvas.style.width = pictureWidth + "px";
  canvas.style.height = pictureHeight + "px";
  canvas.style.left = left + "px";
  canvas.style.top = top + "px";
  status.style.top = top + pictureHeight + "px";
  hint.classList.toggle("unseen", !lineShown);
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
  about.textContent = `${name}: ${shows}. `;
  hint.textContent = `Screen ${index + 1} of ${screens.length} · any key or a tap ${last ? "ends the demo" : "goes on"}`;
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
  const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) | (altGraph ? 8 : 0);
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

// A policy that keeps the program from loading or compiling. Others (an
// image, say) do not stop the demo, and a report-only policy blocks nothing.
function onPolicyViolation(event) {
  const directive = event.effectiveDirective || event.violatedDirective || "";
  if (event.disposition === "report" || run.screen || !/^(script-src|connect-src)/.test(directive))
    return;
  const blocked = event.blockedURI || "";
  const what = blocked === "wasm-eval" ? "WebAssembly ('wasm-unsafe-eval')"
             : blocked === "inline" || blocked === "eval" ? blocked + " script"
             : blocked.slice(blocked.lastIndexOf("/") + 1) || "it";
  fail(`${failureStart()}a content security policy (${directive}) does not allow ${what}.`, 2);
}

const httpStatus = response => `HTTP ${response.status}${response.statusText ? " " + response.statusText : ""}`;

// Why a file of the site did not load, as far as asking for it again tells.
async function whyNotLoaded(name) {
  try {
    const response = await fetch(name, {cache: "no-store"});
    return response.ok ? "the browser did not take it" : httpStatus(response);
  } catch (error) {
    return error.message;
  }
}

// Fetches and compiles the program's WebAssembly while its script loads. A
// host that sends it with a type other than application/wasm gets it
// compiled from the whole file, still fetched once.
async function compileProgram() {
  let response;
  try {
    response = await fetch("vgademo.wasm", {credentials: "same-origin"});
  } catch (error) {
    throw new Error(`vgademo.wasm did not load (${error.message})`);
  }
  if (!response.ok)
    throw new Error(`vgademo.wasm did not load (${httpStatus(response)})`);
  const type = (response.headers.get("Content-Type") || "").split(";")[0].trim().toLowerCase();
  try {
    return type === "application/wasm" ? await WebAssembly.compileStreaming(response)
                                       : await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    throw new Error(`vgademo.wasm did not compile (${error.message})`);
  }
}

function loadProgram() {
  const program = compileProgram();
  program.catch(error => fail(failureStart() + error.message + "."));
  Module.instantiateWasm = (imports, receiveInstance) => {
    program.then(module => WebAssembly.instantiate(module, imports)
                             .then(instance => receiveInstance(instance, module),
                                   error => fail(`${failureStart()}vgademo.wasm could not be started (${error.message}).`)),
                 () => {});  // already said
    return {};
  };
  const script = document.createElement("script");
  script.src = "vgademo.js";
  script.addEventListener("error", async () =>
    fail(`${failureStart()}vgademo.js did not load (${await whyNotLoaded(script.src)}).`));
  document.body.append(script);
}

const Module = window.Module = {
  print: line => demoLines.push(line),
  onDisplayOpened() {
    canvas.style.display = "block";
    fit();
  },
  onFrame(caption) {
    nameScreen(caption);
    if (run.firstFrameMs === null) {
      run.firstFrameMs = 0;
      requestAnimationFrame(() => { run.firstFrameMs = performance.now(); });
    }
  },
  onDisplayClosed() {
    run.ended = true;
    say(["The demo has ended."], true);
  },
  async onRuntimeInitialized() {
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
}
})();

// The web page in a real browser: the system's chromium, driven by
// playwright-core, on the built site served by this test on 127.0.0.1. Each
// screen is compared pixel for pixel with the png driver's frame, both as the
// canvas holds it and as a screenshot shows it at the page's whole scale.
//
//   node browser_test.js SITE_DIR FRAMES_DIR
//
// FRAMES_DIR holds frame-1.png ... frame-3.png from a headless run of the
// native program. CHROMIUM may name the browser (default /usr/bin/chromium).

"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {chromium} = require("playwright-core");
const {serveSite, prefix} = require("./site_server.js");

const [siteDir, framesDir] = process.argv.slice(2);
const timeoutMs = 10000;

let server, site, browser, decoder;
const served = [];  // every path asked of the server
const frames = [];  // RGBA of Sin, Cos and Lines

// A PNG as RGBA, decoded by the browser in a page of its own.
async function decodePng(bytes) {
  const base64 = await decoder.evaluate(async encoded => {
    const blob = await (await fetch("data:image/png;base64," + encoded)).blob();
    const bitmap = await createImageBitmap(blob, {colorSpaceConversion: "none", premultiplyAlpha: "none"});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return JSON.stringify({width: bitmap.width, height: bitmap.height, data: btoa(text)});
  }, bytes.toString("base64"));
  const image = JSON.parse(base64);
  return {width: image.width, height: image.height, data: Buffer.from(image.data, "base64")};
}

// The canvas's backing store as the page's script reads it.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return {width: 640, height: 480, data: Buffer.from(base64, "base64")};
}

// Why the image does not show the frame scaled into the place given, black
// around it ("" when it does): the first pixel that differs.
function differenceFrom(image, frame, place) {
  const scale = place.width / frame.width;
  for (let y = 0; y < image.height; ++y)
    for (let x = 0; x < image.width; ++x) {
      const inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      const at = 4 * (y * image.width + x);
      const from = inside ? 4 * (Math.floor((y - place.y) / scale) * frame.width + Math.floor((x - place.x) / scale)) : -1;
      for (let c = 0; c < 4; ++c) {
        const expected = from < 0 ? (c === 3 ? 255 : 0) : frame.data[from + c];
        if (image.data[at + c] !== expected)
          return `at ${x},${y} channel ${c} is ${image.data[at + c]}, expected ${expected}`;
      }
    }
  return "";
}

// Waits until the canvas holds the frame; the last difference if it never does.
async function waitForCanvas(page, frame) {
  const deadline = Date.now() + timeoutMs;
  let difference;
  do {
    difference = differenceFrom(await canvasPixels(page), frame, {x: 0, y: 0, width: 640, height: 480});
    if (!difference)
      break;
    await page.waitForTimeout(20);
  } while (Date.now() < deadline);
  return difference;
}

async function screenshotDifference(page, frame, place) {
  return differenceFrom(await decodePng(await page.screenshot()), frame, place);
}

// A page on the site with every error and request recorded.
async function openDemo(options = {}) {
  const context = await browser.newContext({viewport: options.viewport || {width: 1280, height: 1024},
                                            isMobile: Boolean(options.phone), hasTouch: Boolean(options.phone)});
  context.setDefaultTimeout(timeoutMs);
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on("pageerror", error => problems.push("page error: " + error.message));
  page.on("console", entry => { if (entry.type() === "error") problems.push("console error: " + entry.text()); });
  page.on("request", request => requests.push(request.url()));
  if (options.initScript)
    await page.addInitScript(options.initScript);
  // Records, for each keydown, whether the page kept the browser from acting on it.
  await page.addInitScript(() => {
    window.keysTaken = [];
    addEventListener("load", () => addEventListener("keydown", event => {
      window.keysTaken.push([event.key, event.defaultPrevented]);
    }));
  });
  await page.goto(site);
  const finish = async () => {
    assert.deepEqual(problems, []);
    for (const url of requests)
      assert.ok(url.startsWith(site), "request outside the site's folder: " + url);
    for (const name of served)
      assert.ok(name.startsWith(prefix), "asked of the server outside the site's folder: " + name);
    await context.close();
  };
  return {page, finish, requests};
}

// Where the picture is on the screen the person sees (the visual viewport).
const placeOnScreen = page => page.evaluate(() => {
  const box = document.getElementById("screen").getBoundingClientRect();
  const view = visualViewport;
  return {left: box.left - view.offsetLeft, right: box.right - view.offsetLeft, top: box.top - view.offsetTop,
          bottom: box.bottom - view.offsetTop, width: view.width, height: view.height};
});
const waitForExit = page => page.waitForFunction(() => window.vgademo.exitStatus !== null)
  .then(() => page.evaluate(() => window.vgademo.exitStatus));
const keysTaken = page => page.evaluate(() => window.keysTaken.splice(0));
const shownText = page => page.locator("#message").innerText();

before(async () => {
  ({server, url: site} = await serveSite(siteDir, pathname => served.push(pathname)));
  browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                   args: ["--no-sandbox"]});
  decoder = await (await browser.newContext()).newPage();
  for (const n of [1, 2, 3])
    frames.push(await decodePng(fs.readFileSync(path.join(framesDir, `frame-${n}.png`))));
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    server.close();
});

// At 1280 x 1024 the canvas is shown twice its size, 32 pixels from the top;
// in a window of 1000 x 600 it is shown as it is, centred.
test("each screen exactly, refitted on resize; Space moves on; the end is said", async () => {
  const {page, finish} = await openDemo();
  assert.equal(await page.title(), "vgademo");
  const big = {x: 0, y: 32, width: 1280, height: 960};
  for (const [i, name] of ["Sin", "Cos", "Lines"].entries()) {
    assert.equal(await waitForCanvas(page, frames[i]), "", name);
    assert.equal(await screenshotDifference(page, frames[i], big), "", name + " on screen");
    if (i === 1) {
      await page.setViewportSize({width: 1000, height: 600});
      await page.waitForFunction(() => document.getElementById("screen").style.width === "640px");
      assert.equal(await screenshotDifference(page, frames[i], {x: 180, y: 60, width: 640, height: 480}), "",
                   name + " at 1000 x 600");
      await page.setViewportSize({width: 1280, height: 1024});
      await page.waitForFunction(() => document.getElementById("screen").style.width === "1280px");
    }
    await page.keyboard.press("Space");
  }
  assert.equal(await waitForExit(page), 0);
  assert.match(await shownText(page), /The demo has ended\.\s*Run it again/);
  assert.deepEqual(await keysTaken(page), [[" ", true], [" ", true], [" ", true]]);

  // Offered to run again, it does.
  await page.getByRole("button", {name: "Run it again"}).click();
  await page.waitForFunction(() => window.vgademo && window.vgademo.firstFrameMs > 0);
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin again");
  await finish();
});

// On a phone the picture is whole and as large as the screen allows, upright
// and on its side. An extended key is two key
// reads; modifier keys alone are none. A tap on the picture is Enter.
test("on a phone: Right on the first screen leads to Lines; modifiers alone do nothing; a tap moves on", async () => {
  const {page, finish} = await openDemo({phone: true, viewport: {width: 412, height: 915}});
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  const portrait = await placeOnScreen(page);
  assert.ok(portrait.left === 0 && portrait.right === portrait.width && portrait.top >= 0 &&
            portrait.bottom <= portrait.height, "upright: " + JSON.stringify(portrait));
  await page.setViewportSize({width: 915, height: 412});  // turned on its side
  await page.waitForFunction(() => visualViewport.height >= 480).catch(() => {});  // the check below tells
  const landscape = await placeOnScreen(page);
  assert.ok(landscape.top === 0 && landscape.left >= 0 && landscape.right <= landscape.width &&
            Math.abs(landscape.bottom - landscape.height) < 1, "on its side: " + JSON.stringify(landscape));
  for (const modifier of ["Shift", "Control", "Alt", "Meta"])
    await page.keyboard.press(modifier);
  await page.keyboard.press("ArrowRight");
  assert.equal(await waitForCanvas(page, frames[2]), "", "Lines");
  assert.deepEqual(await keysTaken(page), [["Shift", false], ["Control", false], ["Alt", false], ["Meta", false],
                                           ["ArrowRight", true]]);
  await page.locator("#screen").tap();
  assert.equal(await waitForExit(page), 0);
  assert.match(await shownText(page), /The demo has ended/);
  await finish();
});

// Events no person can type, and far more keys than the demo reads, arriving
// at once: none is taken by mistake, nothing throws, no key is lost.
test("any events at any moment: strange keys are ignored, keys typed ahead are kept", async () => {
  // From before the program has loaded to after it has ended: events that are no key of the demo's.
  const noise = () => {
    const names = ["Shift", "Unidentified", "AudioVolumeUp", "\u{1F600}"];
    let n = 0;
    setInterval(() => {
      dispatchEvent(new KeyboardEvent("keydown", {key: names[n++ % names.length]}));
      dispatchEvent(new KeyboardEvent("keyup", {key: "a"}));
      const target = document.getElementById("screen") || window;
      for (const type of ["pointermove", "pointerup", "pointercancel"])
        target.dispatchEvent(new PointerEvent(type, {isPrimary: true}));
      target.dispatchEvent(new PointerEvent("pointerdown", {isPrimary: true, button: 2}));
    }, 2);
  };
  const {page, finish} = await openDemo({initScript: noise});
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  const strange = await page.evaluate(() => {
    const names = ["x".repeat(100000), "", "é", "€", "Unidentified", "Dead", "Process", "F13", "F0",
                   "ArrowRightX", "Enter\0"];
    const prevented = [];
    for (const key of names) {
      const event = new KeyboardEvent("keydown", {key, cancelable: true});
      dispatchEvent(event);
      prevented.push(event.defaultPrevented);
    }
    dispatchEvent(new KeyboardEvent("keydown", {cancelable: true}));  // no key at all
    document.getElementById("screen").dispatchEvent(new PointerEvent("pointerdown", {isPrimary: false}));
    return prevented;
  });
  assert.deepEqual(strange, strange.map(() => false));
  await page.keyboard.press("a");  // typed during the noise, and kept
  assert.equal(await waitForCanvas(page, frames[1]), "", "Cos");
  await page.evaluate(() => {
    for (let i = 0; i < 500; ++i)
      dispatchEvent(new KeyboardEvent("keydown", {key: "b", cancelable: true}));
  });
  assert.equal(await waitForExit(page), 0);
  await finish();
});

// Where the browser lacks what the demo needs, the page says so in the demo's
// own failure line instead of staying blank.
test("without a 2D canvas or WebAssembly the page shows the failure line", async () => {
  const noCanvas = await openDemo({initScript: () => { HTMLCanvasElement.prototype.getContext = () => null; }});
  assert.equal(await waitForExit(noCanvas.page), 10);
  assert.equal(await shownText(noCanvas.page), "Error: Graphics hardware not detected");
  await noCanvas.finish();

  const noWasm = await openDemo({initScript: () => { delete window.WebAssembly; }});
  await noWasm.page.waitForFunction(() => document.getElementById("text").textContent !== "");
  assert.equal(await shownText(noWasm.page), "Error: Graphics hardware not detected");
  assert.equal(await noWasm.page.evaluate(() => typeof window._main), "undefined", "the program was loaded");
  await noWasm.finish();
});

// The way the README says to look at the page: Python's own web server. The
// wasm file must come as application/wasm, or the browser warns and compiles
// it the slow way.
test("served by python3 -m http.server, as the README says", async t => {
  const python = spawn("python3", ["-u", "-m", "http.server", "-d", siteDir, "-b", "127.0.0.1", "0"],
                       {stdio: ["ignore", "pipe", "ignore"]});
  t.after(() => python.kill());
  const port = await new Promise((resolve, reject) => {
    let text = "";
    python.stdout.on("data", chunk => {
      text += chunk;
      const match = /port (\d+)/.exec(text);
      if (match)
        resolve(match[1]);
    });
    python.on("error", reject);
    python.on("exit", () => reject(new Error("python3 -m http.server ended: " + text)));
  });
  const context = await browser.newContext({viewport: {width: 1280, height: 1024}});
  const page = await context.newPage();
  const messages = [];
  page.on("console", entry => messages.push(entry.type() + ": " + entry.text()));
  page.on("pageerror", error => messages.push("page error: " + error.message));
  const wasm = page.waitForResponse(response => response.url().endsWith("/vgademo.wasm"));
  await page.goto(`http://localhost:${port}/`);
  assert.equal((await wasm).headers()["content-type"], "application/wasm");
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  assert.deepEqual(messages, []);
  await context.close();
});

// The checks every browser engine must pass, on the built site served by this
// test on 127.0.0.1: each screen pixel for pixel at CSS scale 1 and 2 (the
// canvas as the page reads it back, and a screenshot of the picture on
// screen), the demo's keys and a click, the browser's own shortcuts left to
// the browser, no console error and no request outside the site.
//
//   node engine_test.js ENGINE SITE_DIR FRAMES_DIR
//
// ENGINE is chromium, firefox or webkit (tests/web/engines.js); FRAMES_DIR
// holds frame-1.png ... frame-3.png from a headless run of the native program.
// Where the engine's browser or driver is not installed the checks are skipped.

"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {PNG} = require("pngjs");
const {missing, launch} = require("./engines.js");
const {serveSite, prefix} = require("./site_server.js");
const {timeoutMs, sleep, canvasPixels, differenceInside, waitForCanvas} = require("./canvas.js");

const [engine, siteDir, framesDir] = process.argv.slice(2);
const absent = missing(engine);

let server, site, browser;
const served = [];  // every path asked of the server
const frames = [];  // RGBA of Sin, Cos and Lines, as {width, height, data}

const decodePng = bytes => PNG.sync.read(bytes);

// Polls fn in the page until it gives something other than a false value.
async function waitFor(page, fn, arg, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value)
      return value;
    if (Date.now() > deadline)
      throw new Error("timed out waiting for " + what);
    await sleep(20);
  }
}

// Where the picture is, in device pixels of the screenshot.
const pictureOnScreen = page => page.evaluate(() => {
  const box = document.getElementById("screen").getBoundingClientRect();
  const ratio = devicePixelRatio;
  return {x: Math.round(box.left * ratio), y: Math.round(box.top * ratio), width: Math.round(box.width * ratio),
          height: Math.round(box.height * ratio)};
});

async function screenshotDifference(page, frame, scale) {
  const place = await pictureOnScreen(page);
  if (place.width !== 640 * scale || place.height !== 480 * scale)
    return `the picture is ${place.width} x ${place.height}, expected scale ${scale}`;
  return differenceInside(decodePng(await page.screenshot()), frame, place);
}

// A page of the demo at the viewport given, its first frame shown, closed when
// the test t ends. Records, for each keydown from now on, whether the page
// kept the browser from acting on it (the recorder listens after the page's
// own listeners).
async function openDemo(t, viewport) {
  const page = await browser.newPage(viewport);
  t.after(() => page.close());
  await page.goto(site);
  await waitFor(page, () => window.vgademo && window.vgademo.firstFrameMs > 0, null, "the first frame");
  await page.evaluate(() => {
    window.keysTaken = [];
    addEventListener("keydown", event => window.keysTaken.push([event.key, event.defaultPrevented]));
  });
  return page;
}

const keysTaken = page => page.evaluate(() => window.keysTaken.splice(0));
const exitStatus = page => waitFor(page, () => window.vgademo.exitStatus !== null, null, "the end of the demo")
  .then(() => page.evaluate(() => window.vgademo.exitStatus));

// No error in the page, nothing asked outside the site's folder (a data: URL
// asks nothing of anyone).
async function finish(page) {
  assert.deepEqual(await page.problems(), []);
  for (const url of await page.requests())
    assert.ok(url.startsWith(site) || url.startsWith("data:"), "request outside the site's folder: " + url);
  for (const name of served)
    assert.ok(name.startsWith(prefix), "asked of the server outside the site's folder: " + name);
}

before(async () => {
  if (absent)
    return;
  browser = await launch(engine);
  console.log("# " + browser.version);
  ({server, url: site} = await serveSite(siteDir, pathname => served.push(pathname), browser.firstScript));
  for (const n of [1, 2, 3])
    frames.push(decodePng(fs.readFileSync(path.join(framesDir, `frame-${n}.png`))));
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    server.close();
});

const skip = absent ? `${engine}: ${absent}` : false;

// At 1280 x 1100 the page shows the picture twice its size, at 1000 x 700 as it is.
for (const {viewport, scale} of [{viewport: {width: 1280, height: 1100}, scale: 2},
                                 {viewport: {width: 1000, height: 700}, scale: 1}])
  test(`${engine}: each screen exactly at scale ${scale}; Space moves on; the end is said`, {skip}, async t => {
    const page = await openDemo(t, viewport);
    for (const [i, name] of ["Sin", "Cos", "Lines"].entries()) {
      assert.equal(await waitForCanvas(page, frames[i]), "", name);
      assert.equal(await screenshotDifference(page, frames[i], scale), "", name + " on screen");
      await page.press("Space");
    }
    assert.equal(await exitStatus(page), 0);
    assert.match(await page.evaluate(() => document.body.innerText), /The demo has ended/);
    assert.deepEqual(await keysTaken(page), [[" ", true], [" ", true], [" ", true]]);
    await finish(page);
  });

test(`${engine}: Right on the first screen leads to Lines; a click moves on`, {skip}, async t => {
  const page = await openDemo(t, {width: 1000, height: 700});
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  await page.press("ArrowRight");
  assert.equal(await waitForCanvas(page, frames[2]), "", "Lines");
  assert.deepEqual(await keysTaken(page), [["ArrowRight", true]]);
  const place = await pictureOnScreen(page);
  await page.click(place.x + place.width / 2, place.y + place.height / 2);
  assert.equal(await exitStatus(page), 0);
  await finish(page);
});

// Reload, the address bar, find, back, full screen and the developer tools
// belong to the browser: on the second screen (where Ctrl+R once moved on)
// none of them is taken by the page or moves the demo on; modifier keys
// alone do nothing either. Keys sent by a driver reach the page but not the
// browser's own menus, so the page stays where it is and can tell.
test(`${engine}: the browser's shortcuts and modifier keys are left to the browser`, {skip}, async t => {
  const page = await openDemo(t, {width: 1000, height: 700});
  await page.press("Space");
  assert.equal(await waitForCanvas(page, frames[1]), "", "Cos");
  await keysTaken(page);
  const shortcuts = ["Control+r", "Control+l", "Control+f", "Alt+ArrowLeft", "F5", "F11", "F12"];
  const modifiers = ["Shift", "Control", "Alt", "Meta"];
  await page.evaluate(() => { window.stillHere = true; });
  for (const chord of [...shortcuts, ...modifiers])
    await page.press(chord);
  assert.equal(await page.evaluate(() => window.stillHere === true), true, "the page was left or reloaded");
  const seen = await keysTaken(page);
  assert.deepEqual(seen.filter(([, prevented]) => prevented), [], "keys the page kept from the browser");
  // Every key pressed reached the page (WebKitGTK names Meta "Alt", so they are counted).
  const pressed = [...shortcuts, ...modifiers].flatMap(chord => chord.split("+"));
  assert.equal(seen.length, pressed.length, "keys the page saw: " + JSON.stringify(seen));
  await sleep(200);  // time enough to draw a screen, had a key been taken
  assert.equal(await waitForCanvas(page, frames[1]), "", "still Cos");
  await page.press("Space");
  assert.equal(await waitForCanvas(page, frames[2]), "", "Lines after one more key");
  await finish(page);
});

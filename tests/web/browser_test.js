// The web page in a real browser: the system's chromium, driven by
// playwright-core, on the built site served by this test on 127.0.0.1. Each
// screen is compared pixel for pixel with the png driver's frame, both as the
// canvas holds it and as a screenshot shows it, at whole and fractional
// device-pixel ratios; the page is also tried on an emulated phone, with the
// browser's own shortcuts, broken in each way it can fail to start, and under
// strict content security policies.
//
//   node browser_test.js SITE_DIR FRAMES_DIR
//
// FRAMES_DIR holds frame-1.png ... frame-3.png from a headless run of the
// native program. CHROMIUM may name the browser (default /usr/bin/chromium).
// window.vgademo.screen (1 ... 3) is the screen on the canvas; window.keysTaken
// (recorded here) says for each keydown whether the page kept it from the browser.

"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {chromium} = require("playwright-core");
const {serveSite, prefix} = require("./site_server.js");
const crypto = require("node:crypto");
const {timeoutMs, waitForCanvas, reducedFrames} = require("./canvas.js");

const [siteDir, framesDir] = process.argv.slice(2);

let server, site, browser, decoder;
const served = [];  // every path asked of the server
const frames = [];  // RGBA of Sin, Cos and Lines
const hash = "[0-9a-f]{12}";  // in the name of every file of the site but index.html
const siteFile = pattern => fs.readdirSync(siteDir).find(name => pattern.test(name));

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

// Why the image does not show the frame scaled into the place given, black
// around it ("" when it does): the first pixel that differs. Pixels in the
// rectangle `skip` (the line under the picture) are not looked at.
function differenceFrom(image, frame, place, skip = {x: 0, y: 0, width: 0, height: 0}) {
  const scale = place.width / frame.width;
  const within = (x, y, box) => x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
  for (let y = 0; y < image.height; ++y)
    for (let x = 0; x < image.width; ++x) {
      const inside = within(x, y, place);
      if (!inside && within(x, y, skip))
        continue;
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

// The picture and the line under it in device pixels, as the screenshot has
// them. The browser lays out in fractions of a CSS pixel and paints on whole
// device pixels: the picture's box is rounded, where it is that near a whole.
const layoutInDevicePixels = page => page.evaluate(() => {
  const ratio = devicePixelRatio;
  const whole = value => Math.abs(value - Math.round(value)) < 0.05 ? Math.round(value) : value;
  const inPixels = box => ({x: whole(box.x * ratio), y: whole(box.y * ratio), width: whole(box.width * ratio),
                            height: whole(box.height * ratio)});
  const line = document.getElementById("status").getBoundingClientRect();
  const around = {x: Math.floor(line.x * ratio), y: Math.floor(line.y * ratio),
                  width: Math.ceil(line.width * ratio) + 1, height: Math.ceil(line.height * ratio) + 1};
  return {picture: inPixels(document.getElementById("screen").getBoundingClientRect()), line: around,
          window: {width: innerWidth * ratio, height: innerHeight * ratio}};
});

// The screenshot shows the frame in the place given, black all around but for the line under it.
async function screenshotDifference(page, frame, place) {
  const {line} = await layoutInDevicePixels(page);
  return differenceFrom(await decodePng(await page.screenshot()), frame, place, line);
}

// A page on the site with every error, request and policy violation recorded.
// Options: viewport, ratio (device pixels per CSS pixel), phone, initScript,
// routes (URL pattern to Playwright route handler, to break the site), url.
async function openDemo(options = {}) {
  const context = await browser.newContext({viewport: options.viewport || {width: 1280, height: 1024},
                                            deviceScaleFactor: options.ratio || 1,
                                            isMobile: Boolean(options.phone), hasTouch: Boolean(options.phone),
                                            javaScriptEnabled: options.javaScriptEnabled !== false});
  context.setDefaultTimeout(timeoutMs);
  for (const [pattern, handler] of Object.entries(options.routes || {}))
    await context.route(pattern, handler);
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on("pageerror", error => problems.push("page error: " + error.message));
  page.on("console", entry => { if (entry.type() === "error") problems.push("console error: " + entry.text()); });
  page.on("request", request => requests.push(request.url()));
  if (options.initScript)
    await page.addInitScript(options.initScript);
  // Records, for each keydown, whether the page kept the browser from acting
  // on it, and every content security policy violation.
  await page.addInitScript(() => {
    window.keysTaken = [];
    window.policyViolations = [];
    addEventListener("load", () => addEventListener("keydown", event => {
      window.keysTaken.push([event.key, event.defaultPrevented]);
    }));
    document.addEventListener("securitypolicyviolation", event => {
      window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  await page.goto(options.url || site);
  const finish = async () => {
    assert.deepEqual(problems, []);
    assert.deepEqual(await page.evaluate(() => window.policyViolations), []);
    for (const url of requests)
      assert.ok(url.startsWith(site), "request outside the site's folder: " + url);
    for (const name of served)
      assert.ok(name.startsWith(prefix), "asked of the server outside the site's folder: " + name);
    await context.close();
  };
  return {page, context, finish, problems, requests};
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

const screenNames = ["Sin", "Cos", "Lines"];

// Where the picture is, if it is not whole, on whole device pixels with the
// given number per VGA pixel, and centred across (to 2 CSS pixels: its corner
// sits on a whole number of both); "" when it is as it should be.
async function layoutProblem(page, scale, ratio) {
  const {picture, line, window} = await layoutInDevicePixels(page);
  const centredAcross = Number.isInteger(picture.x) && Number.isInteger(picture.y) &&
                        Math.abs(picture.x + picture.width / 2 - window.width / 2) <= 2 * ratio;
  const lineBelow = line.height <= 2 || (line.y >= picture.y + picture.height - 1 && line.y + line.height <= window.height + 2);
  if (picture.width !== 640 * scale || picture.height !== 480 * scale || !centredAcross || picture.y < 0 ||
      picture.y + picture.height > window.height || !lineBelow)
    return JSON.stringify({scale, picture, line, window});
  return "";
}

// Each screen as the canvas holds it and as the screenshot shows it; named
// for screen readers and in the line under it, which is read out when it
// changes: the picture's name says what it shows, the line which screen it
// is, and neither repeats the other.
async function checkScreen(page, i, scale, ratio = 1) {
  const name = screenNames[i];
  assert.equal(await waitForCanvas(page, frames[i]), "", name);
  assert.equal(await page.evaluate(() => window.vgademo.screen), i + 1, name);
  assert.equal(await layoutProblem(page, scale, ratio), "", name);
  const {picture} = await layoutInDevicePixels(page);
  assert.equal(await screenshotDifference(page, frames[i], picture), "", name + " on screen");
  await page.getByRole("img", {name: new RegExp(`^${name}: `)}).waitFor();
  const line = await page.locator("#status").textContent();
  assert.match(line, new RegExp(`^${name} · screen ${i + 1} of 3 · any key or a tap (goes on|ends the demo)$`));
  const {about, live, inside} = await page.evaluate(() => ({
    about: document.getElementById("about").textContent,
    live: document.getElementById("status").getAttribute("aria-live"),
    inside: document.getElementById("status").contains(document.getElementById("about")),
  }));
  assert.equal(live, "polite");
  assert.ok(!inside && !line.includes(about.slice(name.length)) && !about.includes(line), `"${about}" / "${line}"`);
}

// The picture at the largest whole number of device pixels per VGA pixel
// that fits with the line under it, at whole and at fractional ratios.
const windows = [
  {viewport: {width: 1280, height: 1024}, ratio: 1, scale: 2},
  {viewport: {width: 1000, height: 600}, ratio: 1, scale: 1},
  {viewport: {width: 1024, height: 800}, ratio: 1.25, scale: 2},
  {viewport: {width: 1000, height: 700}, ratio: 1.5, scale: 2},
  {viewport: {width: 1280, height: 1024}, ratio: 1.75, scale: 3},
  {viewport: {width: 700, height: 560}, ratio: 2, scale: 2},
  {viewport: {width: 640, height: 600}, ratio: 3, scale: 3},
];
for (const {viewport, ratio, scale} of windows)
  test(`each screen exactly, ${viewport.width} x ${viewport.height} at ratio ${ratio}: ` +
       `${scale} device pixels per pixel`, async () => {
    const {page, finish} = await openDemo({viewport, ratio});
    for (const i of [0, 1, 2]) {
      await checkScreen(page, i, scale, ratio);
      await page.keyboard.press("Space");
    }
    assert.equal(await waitForExit(page), 0);
    assert.deepEqual(await keysTaken(page), [[" ", true], [" ", true], [" ", true]]);
    await finish();
  });

test("refitted on every resize; the end is said, and Run it again is reached by keyboard", async () => {
  const {page, finish} = await openDemo();
  assert.equal(await page.title(), "vgademo — sine, cosine and line drawing in 640 × 480 VGA");
  await checkScreen(page, 0, 2);
  await page.setViewportSize({width: 1000, height: 600});
  await page.waitForFunction(() => document.getElementById("screen").style.width === "640px");
  await checkScreen(page, 0, 1);
  await page.setViewportSize({width: 1280, height: 1024});
  await page.waitForFunction(() => document.getElementById("screen").style.width === "1280px");
  await checkScreen(page, 0, 2);
  for (let i = 0; i < 3; ++i)
    await page.keyboard.press("Enter");
  assert.equal(await waitForExit(page), 0);
  assert.match(await shownText(page), /The demo has ended\.\s*Run it again/);
  await page.getByRole("status").filter({hasText: "The demo has ended."}).waitFor();
  const button = await page.getByRole("button", {name: "Run it again"}).boundingBox();
  assert.ok(button.width >= 44 && button.height >= 44, "the button is " + JSON.stringify(button));

  // Offered to run again, it does: Tab reaches the button, Enter presses it.
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "again");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.vgademo && window.vgademo.screen === 1);
  await checkScreen(page, 0, 2);
  await finish();
});

// Reload, the address bar, find, back, developer tools, full screen: the
// browser's, so the page neither takes them nor keeps the browser from them.
test("browser shortcuts are left to the browser", async () => {
  const {page, finish} = await openDemo();
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  const shortcuts = ["Control+r", "Control+l", "Control+f", "Control+t", "Control+Shift+I", "Alt+ArrowLeft",
                     "Alt+f", "Control+ArrowRight", "Meta+r", "F5", "F11", "F12"];
  for (const keys of shortcuts)
    await page.keyboard.press(keys);
  const taken = await keysTaken(page);
  assert.deepEqual(taken.filter(([, prevented]) => prevented), [], "taken: " + JSON.stringify(taken));
  // The demo got none of them: one Space later it shows the second screen.
  await page.keyboard.press("Space");
  assert.equal(await waitForCanvas(page, frames[1]), "", "Cos");
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 100))));
  assert.equal(await page.evaluate(() => window.vgademo.screen), 2);
  assert.deepEqual(await keysTaken(page), [[" ", true]]);
  await finish();
});

// On a phone, whose screen is smaller than the picture in CSS pixels but not
// in device pixels, whole scales would leave much of it empty (one device
// pixel per pixel upright, 55 % of the width): the picture fills the width
// upright and the height on its side, drawn at that size with every line
// kept, centred, and again after turning back. An extended key is two key
// reads; modifier keys alone are none. A tap on the black is Enter.
test("on a phone: filled and centred through turns; Right leads to Lines; a tap on the black moves on", async () => {
  const {page, finish} = await openDemo({phone: true, viewport: {width: 390, height: 844}, ratio: 3});
  const upright = reducedFrames(framesDir, 1170, 877), onItsSide = reducedFrames(framesDir, 1560, 1170);
  assert.equal(await waitForCanvas(page, upright[0]), "", "Sin");
  const filledAndCentred = async (how, frame) => {
    const place = await placeOnScreen(page);
    const across = Math.abs((place.left + place.right) / 2 - place.width / 2) < 1;
    const down = place.top >= 0 && place.bottom <= place.height;
    const sized = Math.abs((place.right - place.left) * 3 - frame.width) < 0.1 &&
                  Math.abs((place.bottom - place.top) * 3 - frame.height) < 0.1;
    assert.ok(across && down && sized, how + ": " + JSON.stringify(place));
    const {picture} = await layoutInDevicePixels(page);
    assert.equal(await screenshotDifference(page, frame, picture), "", how + " on screen");
  };
  await filledAndCentred("upright", upright[0]);  // 1170 device pixels across, all of them
  await page.setViewportSize({width: 844, height: 390});  // turned on its side: 1170 down
  assert.equal(await waitForCanvas(page, onItsSide[0]), "", "Sin on its side");
  await filledAndCentred("on its side", onItsSide[0]);
  await page.setViewportSize({width: 390, height: 844});  // and back
  assert.equal(await waitForCanvas(page, upright[0]), "", "Sin upright again");
  await filledAndCentred("upright again", upright[0]);

  for (const modifier of ["Shift", "Control", "Alt", "Meta"])
    await page.keyboard.press(modifier);
  await page.keyboard.press("ArrowRight");
  assert.equal(await waitForCanvas(page, upright[2]), "", "Lines");
  assert.equal(await page.evaluate(() => window.vgademo.screen), 3);
  assert.deepEqual(await keysTaken(page), [["Shift", false], ["Control", false], ["Alt", false], ["Meta", false],
                                           ["ArrowRight", true]]);
  await page.touchscreen.tap(195, 80);  // above the picture
  assert.equal(await waitForExit(page), 0);
  assert.match(await shownText(page), /The demo has ended/);
  const button = await page.getByRole("button", {name: "Run it again"}).boundingBox();
  assert.ok(button.width >= 44 && button.height >= 44, "the button is " + JSON.stringify(button));
  await finish();
});

// A window smaller than the picture shows all of it, drawn reduced; a resize
// draws it again at the new size, and as it is where it fits again.
test("in a window smaller than 640 x 480 the whole picture is shown, reduced", async () => {
  const {page, finish} = await openDemo({viewport: {width: 500, height: 400}});
  assert.equal(await waitForCanvas(page, reducedFrames(framesDir, 500, 375)[0]), "", "Sin");
  await page.setViewportSize({width: 400, height: 400});
  assert.equal(await waitForCanvas(page, reducedFrames(framesDir, 400, 300)[0]), "", "Sin, narrower");
  const place = await placeOnScreen(page);
  assert.ok(place.left >= 0 && place.top >= 0 && place.right <= place.width && place.bottom <= place.height &&
            (place.right - place.left === place.width || place.bottom - place.top === place.height),
            JSON.stringify(place));
  await page.mouse.click(5, 5);  // the black corner
  assert.equal(await waitForCanvas(page, reducedFrames(framesDir, 400, 300)[1]), "", "Cos");
  await page.setViewportSize({width: 1000, height: 700});  // room for the frame as it is again
  await checkScreen(page, 1, 1);
  await finish();
});

// Events no person can type, and far more keys than the demo reads, arriving
// at once: none is taken by mistake, nothing throws, no key is lost.
test("any events at any moment: strange keys are ignored, keys typed ahead are kept", async () => {
  // From before the program has loaded to after it has ended: events that are no key of the demo's.
  const noise = () => {
    const names = ["Shift", "Unidentified", "AudioVolumeUp", "Dead"];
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
    const names = ["x".repeat(100000), "", "Unidentified", "Dead", "Process", "F13", "F0",
                   "ArrowRightX", "Enter\0", "é\n", "\u0085"];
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

// The site's own page with a Content-Security-Policy header added, as a host
// might send; `policy` may be a function of the site's address.
const withPolicyHeader = policy => async route => {
  const response = await route.fetch();
  const header = typeof policy === "function" ? policy(site) : policy;
  await route.fulfill({response, headers: {...response.headers(), "content-security-policy": header}});
};
const notFound = route => route.fulfill({status: 404, contentType: "text/plain", body: "not here"});

// Every way the page can fail to start says so in the page, in place of the
// picture: the line it shows for each.
const failures = [
  {what: "opened as a file", url: () => "file://" + path.resolve(siteDir, "index.html"),
   says: /^This page was opened as a file.*: serve its folder, for example with python3 -m http\.server -d build-web\/site, and open http:\/\/localhost:8000\/\.$/},
  {what: "JavaScript turned off", javaScriptEnabled: false,
   says: /^This page needs JavaScript, which is turned off in this browser\.$/},
  {what: "page.js missing", routes: {"**/page.*.js": notFound},
   says: /^The page's script, page\.js, did not run: the server does not have it, a content security policy blocks it, or the page's address lacks the slash at its end\.$/},
  {what: "page.js blocked by the host's policy", routes: {"**/demo/": withPolicyHeader("script-src 'none'")},
   says: /^The page's script, page\.js, did not run/},
  {what: "vgademo.js missing", routes: {"**/vgademo.*.js": notFound},
   says: new RegExp(`^The demo could not start: vgademo\\.${hash}\\.js did not load \\(HTTP 404 Not Found\\)\\.$`)},
  {what: "vgademo.js broken", routes: {"**/vgademo.*.js": route => route.fulfill({contentType: "text/javascript", body: "var = ;"})},
   says: /^The demo could not start: .*SyntaxError/},
  {what: "vgademo.wasm missing", routes: {"**/vgademo.*.wasm": notFound},
   says: new RegExp(`^The demo could not start: vgademo\\.${hash}\\.wasm did not load \\(HTTP 404 Not Found\\)\\.$`)},
  {what: "vgademo.wasm unreachable", routes: {"**/vgademo.*.wasm": route => route.abort("connectionrefused")},
   says: new RegExp(`^The demo could not start: vgademo\\.${hash}\\.wasm did not load \\(the network failed: Failed to fetch\\)\\.$`)},
  {what: "vgademo.wasm no WebAssembly",
   routes: {"**/vgademo.*.wasm": route => route.fulfill({contentType: "application/wasm", body: "<html>"})},
   says: new RegExp(`^The demo could not start: vgademo\\.${hash}\\.wasm did not compile \\(.+\\)\\.$`)},
  {what: "WebAssembly blocked by the host's policy", routes: {"**/demo/": withPolicyHeader("script-src 'self'")},
   says: new RegExp("^The demo could not start: a content security policy blocks it\\. It needs script-src 'self' " +
                    "'wasm-unsafe-eval' 'sha256-[^']+' \\(for WebAssembly, the slash redirect\\)\\.$")},
  {what: "vgademo.js blocked by the host's policy",
   routes: {"**/demo/": withPolicyHeader(url => `script-src 'wasm-unsafe-eval' ${url}${siteFile(/^page\./)}`)},
   says: new RegExp("^The demo could not start: a content security policy blocks it\\. It needs script-src 'self' " +
                    `'wasm-unsafe-eval' 'sha256-[^']+' \\(for vgademo\\.${hash}\\.js, the slash redirect\\)\\.$`)},
  {what: "no 2D canvas", initScript: () => { HTMLCanvasElement.prototype.getContext = () => null; },
   says: /^The demo could not open its display: .*2D.*\nError: Graphics hardware not detected$/},
  {what: "no WebAssembly", initScript: () => { delete window.WebAssembly; },
   says: /^This browser has no WebAssembly, which the demo needs\.\nError: Graphics hardware not detected$/},
];
test("every failure to start is said in the page", async t => {
  for (const failure of failures)
    await t.test(failure.what, async () => {
      const {page, context} = await openDemo({...failure, url: failure.url && failure.url()});
      const shown = page.locator("#text, .failure").filter({visible: true});
      await shown.first().waitFor();
      // Where the page takes long (a machine of two cores), "Loading …" comes first.
      const said = async () => (await shown.allInnerTexts()).join("\n");
      const deadline = Date.now() + timeoutMs;
      while (!failure.says.test(await said()) && Date.now() < deadline)
        await new Promise(resolve => setTimeout(resolve, 50));
      assert.match(await said(), failure.says);
      // It stays: the loading line, due half a second on, does not take its place.
      if (failure.javaScriptEnabled !== false) {
        await page.waitForFunction(() => performance.now() > 1000);
        assert.match(await said(), failure.says);
      }
      assert.equal(await page.locator("#screen").isVisible(), false);
      await context.close();
    });
});

// The page's own policy is as strict as the site allows; nothing in it needs
// more (a normal run records no violation), and it runs under a host's
// strict policy too, the one docs/WEB.md gives. Its one inline script, the
// slash redirect, is allowed by its hash alone. A wasm sent with another type
// is still fetched once.
test("a strict content security policy: the page's own, and a host's", async () => {
  const html = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
  assert.ok(policy, "the page declares its policy");
  assert.match(policy[1], /(^|; )default-src 'none'(;|$)/);
  const scripts = /(^|; )script-src 'self' 'wasm-unsafe-eval' 'sha256-([A-Za-z0-9+/]+=*)'(;|$)/.exec(policy[1]);
  assert.ok(scripts, policy[1]);
  assert.doesNotMatch(policy[1], /'unsafe-inline'|'unsafe-eval'|data:|\*/);
  const inline = [...html.matchAll(/<script>([^<]*)<\/script>/g)].map(match => match[1]);
  assert.equal(inline.length, 1, "one inline script");
  assert.equal(crypto.createHash("sha256").update(inline[0]).digest("base64"), scripts[2]);
  assert.doesNotMatch(html.replace(/<script>[^<]*<\/script>/, ""), /<script(?![^>]*\ssrc=)|<style|\sstyle=|\son[a-z]+=/i,
                      "inline script or style");
  const readme = fs.readFileSync(path.join(__dirname, "../../docs/WEB.md"), "utf8").replace(/\s+/g, " ");
  const hostPolicy = `default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-${scripts[2]}'`;
  assert.ok(readme.includes("`" + hostPolicy + "`"), "docs/WEB.md gives the host's policy " + hostPolicy);

  const wasmRequests = [];
  const {page, finish} = await openDemo({routes: {
    "**/demo/": withPolicyHeader(hostPolicy),
    "**/vgademo.*.wasm": async route => {
      wasmRequests.push(route.request().url());
      const response = await route.fetch();
      await route.fulfill({response, headers: {...response.headers(), "content-type": "application/octet-stream"}});
    },
  }});
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  assert.equal(wasmRequests.length, 1, "the wasm is fetched once");
  await finish();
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
  const wasm = page.waitForResponse(response => /\/vgademo\.[0-9a-f]{12}\.wasm$/.test(response.url()));
  await page.goto(`http://localhost:${port}/`);
  assert.equal((await wasm).headers()["content-type"], "application/wasm");
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  assert.deepEqual(messages, []);
  await context.close();
});

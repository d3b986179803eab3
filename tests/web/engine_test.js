// The checks every browser engine must pass, on the built site served by this
// test on 127.0.0.1: each screen pixel for pixel at CSS scale 1 and 2 (the
// canvas as the page reads it back, and a screenshot of the picture on
// screen), and in windows too small for 640 x 480 device pixels, drawn
// reduced at the real size; the demo's keys, typed characters outside ASCII
// and a click, the browser's own shortcuts left to the browser; one request
// for each file a visit, a revisit without a network, an update reaching a
// returning visitor, the folder's address without its slash, and a strict
// host policy explained whole; no console error and no request outside the site.
//
//   node engine_test.js ENGINE SITE_DIR FRAMES_DIR UPDATED_SITE_DIR
//
// ENGINE is chromium, firefox or webkit (tests/web/engines.js); FRAMES_DIR
// holds frame-1.png ... frame-3.png from a headless run of the native program;
// UPDATED_SITE_DIR the same site after a change of its wasm. REDUCE_FRAMES
// names tests/web/reduce_frames, which writes the frames reduced.
// Where the engine's browser or driver is not installed the checks are skipped.

"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {PNG} = require("pngjs");
const {missing, launch} = require("./engines.js");
const {serveSite, prefix} = require("./site_server.js");
const {timeoutMs, sleep, differenceInside, waitForCanvas, reducedFrames} = require("./canvas.js");

const [engine, siteDir, framesDir, updatedSiteDir] = process.argv.slice(2);
const hash = "[0-9a-f]{12}";  // in the name of every file of the site but index.html
const siteFile = pattern => fs.readdirSync(siteDir).find(name => pattern.test(name));
const absent = missing(engine);

let server, host, site, browser;
const served = [];  // every path asked of the server
const frames = [];  // RGBA of Sin, Cos and Lines, as {width, height, data}

const decodePng = bytes => PNG.sync.read(bytes);

// Polls fn in the page until it gives something other than a false value;
// with whileLoading, a page that is between documents is asked again.
async function waitFor(page, fn, arg, what, whileLoading = false) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(fn, arg).catch(error => {
      if (!whileLoading)
        throw error;
    });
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
async function openDemo(t, viewport, ratio = 1, url = site) {
  const page = await browser.newPage(viewport, ratio);
  t.after(() => page.close());
  await page.goto(url);
  await firstFrame(page);
  await page.evaluate(() => {
    window.keysTaken = [];
    addEventListener("keydown", event => window.keysTaken.push([event.key, event.defaultPrevented]));
  });
  return page;
}

// Goes to the address without waiting for the page to load, as a person on a
// slow network sees it come.
const startLoading = (page, url = site) => page.evaluate(to => { setTimeout(() => { location.href = to; }, 0); }, url);

const firstFrame = page =>
  waitFor(page, () => window.vgademo && window.vgademo.firstFrameMs > 0, null, "the first frame");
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
    assert.ok(name.startsWith(prefix) || name === prefix.slice(0, -1),
              "asked of the server outside the site's folder: " + name);
}

before(async () => {
  if (absent)
    return;
  browser = await launch(engine);
  console.log("# " + browser.version);
  ({server, host, url: site} = await serveSite(siteDir, pathname => served.push(pathname), browser.firstScript));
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

// Whether the image has a row and a column lit from end to end: the axes.
function axesWhole(image) {
  const lit = (x, y) => image.data.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 3).some(c => c);
  const range = n => [...Array(n).keys()];
  return range(image.height).some(y => range(image.width).every(x => lit(x, y))) &&
         range(image.width).some(x => range(image.height).every(y => lit(x, y)));
}

// Where 640 x 480 device pixels fit, the picture is at the largest whole
// number of device pixels per pixel that fits, even if the line under it must
// go; but at a ratio of 2 or more, where that would leave it under 85 % of
// the room (a phone), and where they do not fit, it is drawn at its real size,
// one canvas pixel per device pixel, as the enlargement or reduction makes it:
// every line kept, both axes whole. At every ratio it lands on whole device
// pixels, no column or row dropped or doubled.
const layouts = [
  {viewport: {width: 320, height: 480}, ratio: 1, size: {width: 320, height: 240}},
  {viewport: {width: 639, height: 479}, ratio: 1, size: {width: 638, height: 479}},
  {viewport: {width: 1024, height: 800}, ratio: 1.25, size: {width: 1280, height: 960}},
  {viewport: {width: 1000, height: 500}, ratio: 1.5, size: {width: 640, height: 480}},
  {viewport: {width: 360, height: 640}, ratio: 1.75, size: {width: 630, height: 472}},
  {viewport: {width: 1024, height: 800}, ratio: 1.75, size: {width: 1280, height: 960}},
  {viewport: {width: 700, height: 560}, ratio: 2, size: {width: 1280, height: 960}},
  {viewport: {width: 800, height: 600}, ratio: 2, size: {width: 1600, height: 1200}, drawn: true},
  {viewport: {width: 230, height: 400}, ratio: 3, size: {width: 640, height: 480}},
  {viewport: {width: 412, height: 915}, ratio: 2.625, size: {width: 1081, height: 811}, drawn: true},
  {viewport: {width: 390, height: 844}, ratio: 3, size: {width: 1170, height: 877}, drawn: true},
  {viewport: {width: 844, height: 390}, ratio: 3, size: {width: 1560, height: 1170}, drawn: true},
  {viewport: {width: 640, height: 600}, ratio: 3, size: {width: 1920, height: 1440}},
];
for (const {viewport, ratio, size, drawn} of layouts) {
  const scale = size.width % 640 === 0 && !drawn ? size.width / 640 : 0;
  test(`${engine}: ${viewport.width} x ${viewport.height} at ratio ${ratio}: ` +
       (scale ? `${scale} device pixels per pixel` : `drawn at ${size.width} x ${size.height}`),
       {skip}, async t => {
    if (!browser.setsRatio(ratio))
      return t.skip(`${engine}'s driver cannot set a device-pixel ratio of ${ratio}`);
    const page = await openDemo(t, viewport, ratio);
    const inner = await page.evaluate(() => [innerWidth, innerHeight]);
    if (inner[0] !== viewport.width || inner[1] !== viewport.height)
      return t.skip(`${engine}'s window is no smaller than ${inner[0]} x ${inner[1]}`);
    const expected = scale ? frames : reducedFrames(framesDir, size.width, size.height);
    for (const [i, name] of ["Sin", "Cos", "Lines"].entries()) {
      assert.equal(await waitForCanvas(page, expected[i]), "", name);
      if (i < 2)
        assert.ok(axesWhole(expected[i]), name + ": the axes are whole");
      const place = await pictureOnScreen(page);
      assert.deepEqual([place.width, place.height], [size.width, size.height], name + " on screen");
      assert.ok(place.x >= 0 && place.y >= 0 && place.x + place.width <= Math.ceil(viewport.width * ratio) &&
                place.y + place.height <= Math.ceil(viewport.height * ratio), name + " inside the window");
      const screenshot = decodePng(await page.screenshot());
      assert.equal(differenceInside(screenshot, expected[i], place), "", name + " on screen");
      assert.equal(litAround(screenshot, place), "", name + ": black around the picture");
      await page.press("Space");
    }
    assert.equal(await exitStatus(page), 0);
    await finish(page);
  });
}

// The first lit pixel of the ring one pixel wide around the place, inside the
// image ("" if none): a column or row drawn once too often.
function litAround(image, place) {
  const lit = (x, y) => x >= 0 && y >= 0 && x < image.width && y < image.height &&
                        image.data.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 3).some(c => c);
  for (let x = place.x - 1; x <= place.x + place.width; ++x)
    for (const y of [place.y - 1, place.y + place.height])
      if (lit(x, y))
        return `${x},${y} is lit`;
  for (let y = place.y; y < place.y + place.height; ++y)
    for (const x of [place.x - 1, place.x + place.width])
      if (lit(x, y))
        return `${x},${y} is lit`;
  return "";
}

// é and € are one key each (the demo moves on one screen), not none, not two.
test(`${engine}: a character outside ASCII is one key`, {skip}, async t => {
  const page = await openDemo(t, {width: 1000, height: 700});
  await page.press("é");
  assert.equal(await waitForCanvas(page, frames[1]), "", "Cos after é");
  await page.press("€");
  assert.equal(await waitForCanvas(page, frames[2]), "", "Lines after €");
  await sleep(200);  // time enough for a second key to end the demo
  assert.equal(await page.evaluate(() => window.vgademo.exitStatus), null);
  assert.deepEqual(await keysTaken(page), [["é", true], ["€", true]]);
  await finish(page);
});

// The paths asked of the server from index `from` on, and how often each.
const askedSince = from => served.slice(from).filter(name => !name.endsWith("/first-script.js"))
  .reduce((counts, name) => ({...counts, [name]: (counts[name] || 0) + 1}), {});
const siteFiles = dir => fs.readdirSync(dir).filter(name => name !== "index.html").map(name => prefix + name);

// A visit asks for each file of the site once (the wasm too, which the page
// fetches itself); a second visit, the network gone, runs from the browser's
// cache, where the host lets it keep index.html a while.
test(`${engine}: each file asked for once a visit; a revisit without a network works`, {skip}, async t => {
  host.indexCache = "max-age=300";
  t.after(() => { host.indexCache = "no-cache"; host.offline = false; });
  const from = served.length;
  const page = await openDemo(t, {width: 1000, height: 700});
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  const asked = askedSince(from);
  for (const name of [prefix, ...siteFiles(siteDir)])
    assert.equal(asked[name], 1, `${name} asked for ${asked[name] || 0} times: ${JSON.stringify(asked)}`);
  await page.goto("about:blank");
  host.offline = true;
  await page.goto(site);
  await firstFrame(page);
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin, offline");
  await finish(page);
});

// On a slow network (each answer 200 ms late, 12 kB/s): half a second on,
// index.html says that the page is loading while page.js is on its way; then
// page.js says it, read out (a live region), with the program's bytes so far
// growing under it, until the picture comes. WebKit's driver runs no script
// in a page until it has loaded, which is after page.js has run (in WebKitGTK
// 2.54 after the whole wasm has come): there the bytes so far are those the
// page's first script kept as they changed (tests/web/engines.js).
test(`${engine}: on a slow network the page says it is loading, with the bytes so far`, {skip}, async t => {
  Object.assign(host, {latencyMs: 200, bytesPerSecond: 12000});
  t.after(() => Object.assign(host, {latencyMs: 0, bytesPerSecond: 0}));
  const page = await browser.newPage({width: 1000, height: 700});
  t.after(() => page.close());
  await startLoading(page);
  if (browser.looksWhileLoading) {
    const early = await waitFor(page, () => {
      const line = document.getElementById("early");
      return !window.vgademo && line && getComputedStyle(line).visibility === "visible" && line.textContent;
    }, null, "index.html's loading line", true);
    assert.equal(early, "Loading …");
  }
  const progress = browser.looksWhileLoading ? await progressWhileLoading(page) : await progressKept(page);
  const counts = progress.map(line => /^(\d+) kB of (\d+) kB$/.exec(line));
  assert.ok(counts.length >= 3 && counts.every(Boolean), JSON.stringify(progress));
  const total = Math.round(fs.statSync(path.join(siteDir, siteFile(/\.wasm$/))).size / 1000);
  assert.ok(counts.every(([, sofar, of], i) => Number(of) === total && (i === 0 || Number(sofar) > Number(counts[i - 1][1]))),
            JSON.stringify(progress));
  await firstFrame(page);
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("text").textContent,
                                              document.getElementById("progress").textContent]), ["", ""]);
  assert.ok(await page.evaluate(() => window.vgademo.loadingMs >= 500), "said before half a second");
  await finish(page);
});

// The loading line's first three bytes so far, read as the page loads.
async function progressWhileLoading(page) {
  const progress = [await waitFor(page, () => {
    const text = document.getElementById("text");
    return text && text.textContent === "Loading …" && text.getAttribute("role") === "status" &&
           document.getElementById("progress").textContent;
  }, null, "the loading line", true)];
  while (progress.length < 3)
    progress.push(await waitFor(page, seen => {
      const said = document.getElementById("progress").textContent;
      return !seen.includes(said) && window.vgademo.firstFrameMs === null && said;
    }, progress, "the bytes so far"));
  return progress;
}

// Every bytes so far the page's first script kept, once the page has loaded.
async function progressKept(page) {
  await firstFrame(page);
  return page.evaluate(() => window.progressSeen);
}

// A connection that breaks in the middle of the wasm is said to be the
// network's fault, not a file that does not compile: the connection broke,
// with how far the wasm came where the page had counted any of it (a
// preloaded answer may reach it only once whole); Firefox may give the
// page's fetch() of a preloaded file nothing until the preload is done, so
// that there the fetch itself fails. The wasm comes at 40 kB/s, so the answer is long there
// when the connection breaks.
test(`${engine}: a connection broken in the middle of the wasm is said as such`, {skip}, async t => {
  Object.assign(host, {cut: {pattern: /\.wasm$/, bytes: 20000}, bytesPerSecond: 40000});
  t.after(() => Object.assign(host, {cut: null, bytesPerSecond: 0}));
  const page = await browser.newPage({width: 1000, height: 700});
  t.after(() => page.close());
  await page.goto(site);
  const said = await waitFor(page, () => window.vgademo.failure, null, "the reason");
  console.log("# " + said);
  const wasmBytes = fs.statSync(path.join(siteDir, siteFile(/\.wasm$/))).size.toLocaleString("en");
  const broke = `the connection broke (?:after ([0-9,]+) of ${wasmBytes} bytes|on the way)`;
  const reason = engine === "chromium" ? broke : `${broke}|the network failed: .+`;
  const match = new RegExp(`^The demo could not start: vgademo\\.${hash}\\.wasm did not load \\((${reason})\\)\\.$`)
    .exec(said);
  assert.ok(match, said);
  assert.ok(!match[2] || Number(match[2].replace(/,/g, "")) <= 20000, said);
  assert.equal(await page.evaluate(() => document.getElementById("text").textContent), said);
});

// The page keeps the wasm for visits without a network only once it has
// compiled: a corrupt one sent with status 200 is said not to compile and
// does not replace the good copy, which a later visit runs from when the
// connection breaks in the middle of the wasm, or is not there at all. The
// host lets the browser cache no wasm, so each visit asks it for one.
test(`${engine}: only a wasm that compiled is kept for visits without a network`, {skip}, async t => {
  if (!browser.keepsCacheStorage)
    return t.skip(`${engine}: its automation session keeps no Cache Storage entry from one visit to the next`);
  Object.assign(host, {noCache: /\.wasm$/, indexCache: "max-age=300"});
  t.after(() => Object.assign(host, {noCache: null, indexCache: "no-cache", corrupt: null, cut: null, offline: false}));
  const page = await openDemo(t, {width: 1000, height: 700});
  const wasmUrl = site + siteFile(/\.wasm$/);
  const keptBytes = () => page.evaluate(url => caches.match(url).then(kept => kept ? kept.arrayBuffer() : null)
    .then(bytes => bytes && bytes.byteLength), wasmUrl);
  const size = fs.statSync(path.join(siteDir, siteFile(/\.wasm$/))).size;
  await waitFor(page, url => caches.match(url).then(Boolean), wasmUrl, "the wasm kept");
  assert.equal(await keptBytes(), size);

  host.corrupt = /\.wasm$/;
  await page.goto(site);
  const said = await waitFor(page, () => window.vgademo.failure, null, "the reason");
  assert.match(said, new RegExp(`^The demo could not start: vgademo\\.${hash}\\.wasm did not compile \\(.+\\)\\.$`));
  await sleep(200);  // time enough to keep it, were it kept
  assert.equal(await keptBytes(), size, "the good copy is still kept");

  for (const how of [{corrupt: null, cut: {pattern: /\.wasm$/, bytes: 20000}}, {cut: null, offline: true}]) {
    Object.assign(host, how);
    await page.goto(site);
    await firstFrame(page);
    assert.equal(await waitForCanvas(page, frames[0]), "", "Sin, " + JSON.stringify(how));
  }
});

// A new build is new file names: a returning visitor, index.html asked for
// again, gets the new wasm and page.js while the files kept for good are not.
test(`${engine}: an update reaches a returning visitor`, {skip}, async t => {
  t.after(() => { host.siteDir = siteDir; });
  const page = await openDemo(t, {width: 1000, height: 700});
  const before = new Set(siteFiles(siteDir));
  const changed = siteFiles(updatedSiteDir).filter(name => !before.has(name));
  assert.deepEqual(changed.map(name => name.replace(/\.[0-9a-f]{12}\./, ".*.")).sort(),
                   [prefix + "page.*.js", prefix + "vgademo.*.wasm"]);
  await page.goto("about:blank");
  host.siteDir = updatedSiteDir;
  const from = served.length;
  await page.goto(site);
  await firstFrame(page);
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin, updated");
  const asked = askedSince(from);
  for (const name of changed)
    assert.equal(asked[name], 1, `${name}: ${JSON.stringify(asked)}`);
  await finish(page);
});

// Served at the folder's address without its slash, the page goes to the
// address with it before asking for any of its files (from the folder above),
// and runs. In WebKit the test's own first script, put before the redirect,
// is asked for there, and while the page waits for it the browser looks ahead
// and asks for the page's files there too.
test(`${engine}: the folder's address without its slash`, {skip}, async t => {
  host.redirectFolder = false;
  t.after(() => { host.redirectFolder = true; });
  const from = served.length;
  const page = await openDemo(t, {width: 1000, height: 700}, 1, site.slice(0, -1));
  assert.equal(await page.evaluate(() => location.href), site);
  const above = served.slice(from).filter(name => !name.startsWith(prefix) && name !== prefix.slice(0, -1));
  if (!browser.firstScript)
    assert.deepEqual(above, []);
  served.splice(from, served.length - from, ...served.slice(from).filter(name => !above.includes(name)));
  assert.equal(await waitForCanvas(page, frames[0]), "", "Sin");
  await page.press("Space");
  assert.equal(await waitForCanvas(page, frames[1]), "", "Cos");
});

// A host's strict policy is explained whole: every directive the page needs
// is named at once, and a policy with those runs the demo with nothing blocked.
// WebKit refuses WebAssembly only when it is instantiated, and reports no
// violation then: the second policy shows that it is named there too.
const strictPolicies = [
  {policy: "default-src 'none'; script-src 'self'", needs: ["script-src", "connect-src", "style-src", "img-src"],
   mendedFrom: ["default-src 'none'"]},
  {policy: "script-src 'self'", needs: ["script-src"], mendedFrom: []},
];
for (const {policy, needs, mendedFrom} of strictPolicies)
test(`${engine}: the host policy "${policy}" is explained whole`, {skip}, async t => {
  host.policy = policy;
  t.after(() => { host.policy = null; });
  const page = await browser.newPage({width: 1000, height: 700});
  let closed = false;
  t.after(() => closed || page.close());
  await page.goto(site);
  let said;
  try {
    said = await waitFor(page, directives => {
      const failure = window.vgademo && window.vgademo.failure;
      return failure && directives.every(directive => failure.includes(directive)) && failure;
    }, needs, "every directive named");
  } catch (error) {
    throw new Error(error.message + ": " + await page.evaluate(() => window.vgademo && window.vgademo.failure));
  }
  console.log("# " + said);
  const match = /^The demo could not start: a content security policy blocks it\. It needs (.*)\.$/.exec(said);
  assert.ok(match, said);
  const named = match[1].split("; ").map(part => part.replace(/ \(for [^)]*\)$/, ""));
  assert.deepEqual(named.map(part => part.split(" ")[0]), needs, said);
  assert.equal(await page.evaluate(() => document.getElementById("text").textContent), said);

  await page.close();  // WebKitWebDriver drives one page at a time
  closed = true;

  host.policy = [...mendedFrom, ...named].join("; ");
  const mended = await openDemo(t, {width: 1000, height: 700});
  assert.equal(await waitForCanvas(mended, frames[0]), "", "Sin under " + host.policy);
  assert.equal(await mended.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgb(0, 0, 0)");
  await finish(mended);
});

// What the browser tests read off the page's canvas, the same in every engine:
// its pixels, and a wait until it holds a given frame; and the frames as the
// page must draw them reduced.

"use strict";
const fs = require("node:fs");
const path = require("node:path");
const {execFileSync} = require("node:child_process");

const timeoutMs = 10000;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The canvas's backing store as the page's script reads it, as RGBA.
async function canvasPixels(page) {
  const {width, height, base64} = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return {width: canvas.width, height: canvas.height, base64: btoa(text)};
  });
  return {width, height, data: Buffer.from(base64, "base64")};
}

// Why the image does not show the frame scaled into the place given ("" when
// it does): the first pixel inside the place that differs.
function differenceInside(image, frame, place) {
  const scale = place.width / frame.width;
  if (place.x < 0 || place.y < 0 || place.x + place.width > image.width || place.y + place.height > image.height)
    return `the picture at ${JSON.stringify(place)} is not inside the ${image.width} x ${image.height} image`;
  for (let y = place.y; y < place.y + place.height; ++y)
    for (let x = place.x; x < place.x + place.width; ++x) {
      const at = 4 * (y * image.width + x);
      const from = 4 * (Math.floor((y - place.y) / scale) * frame.width + Math.floor((x - place.x) / scale));
      for (let c = 0; c < 4; ++c)
        if (image.data[at + c] !== frame.data[from + c])
          return `at ${x},${y} channel ${c} is ${image.data[at + c]}, expected ${frame.data[from + c]}`;
    }
  return "";
}

// Waits until the canvas holds the frame, at its size; the last difference if
// it never does.
async function waitForCanvas(page, frame) {
  const deadline = Date.now() + timeoutMs;
  let difference;
  do {
    const canvas = await canvasPixels(page);
    difference = canvas.width !== frame.width || canvas.height !== frame.height
      ? `the canvas is ${canvas.width} x ${canvas.height}, expected ${frame.width} x ${frame.height}`
      : differenceInside(canvas, frame, {x: 0, y: 0, width: frame.width, height: frame.height});
    if (!difference)
      break;
    await sleep(20);
  } while (Date.now() < deadline);
  return difference;
}

// The frames of FRAMES_DIR as the reduction draws them at width x height
// (tests/web/reduce_frames, named by REDUCE_FRAMES), as {width, height, data}.
function reducedFrames(framesDir, width, height) {
  execFileSync(process.env.REDUCE_FRAMES, [framesDir, String(width), String(height)]);
  return [1, 2, 3].map(n => ({width, height,
                              data: fs.readFileSync(path.join(framesDir, `frame-${n}-${width}x${height}.rgba`))}));
}

module.exports = {timeoutMs, sleep, canvasPixels, differenceInside, waitForCanvas, reducedFrames};

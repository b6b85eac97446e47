// Measurements of the web page, not tests: what a player downloads, how soon the window is on
// screen, how evenly the piece drops at the normal speed, and how often the game ticks at its
// fastest speed in this browser. Prints one line per figure.
//
//   node bench.mjs SITE_FOLDER BOARD_READER TILE_SHEET [RUNS [BARE_FOLDER]]
//
// BARE_FOLDER, when given, holds the benchmarks' bare Qt window built for the web (the target
// web_bare_window leaves it in build/web/bare-site): its first frame is measured in the same
// browser, run for run beside the game's, on the game's own page.

import { readdirSync, statSync, readFileSync, writeFileSync, copyFileSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { serveSite, startChromium, windowsOf, canvasOf, waitFor, mainTitle, gameMenu, startFromMenu } from "./site.mjs";
import { boardReader } from "./board.mjs";

const [site, readerProgram, sheetFile, runsText, bare] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const reader = await boardReader(readerProgram, sheetFile);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// What a browser downloads: every file with its gzip copy where there is one.
let raw = 0;
let gzip = 0;
for (const name of readdirSync(site).filter((n) => !n.endsWith(".gz"))) {
  const size = statSync(path.join(site, name)).size;
  let packed = size;
  try {
    packed = statSync(path.join(site, `${name}.gz`)).size;
  } catch {}
  raw += size;
  gzip += packed;
  console.log(`size ${name}: ${size} bytes, ${packed} gzip`);
}
console.log(`size of the page: ${raw} bytes, ${gzip} gzip (${(gzip / 1048576).toFixed(2)} MiB)`);

// Marks, in the page's own time, the first frame in which a program window's canvas has pixels.
const watchFirstFrame = () => {
  const look = () => {
    const holder = [...(document.getElementById("screen")?.children ?? [])].find((c) => c.shadowRoot);
    const canvas = holder?.shadowRoot.querySelector(".qt-window canvas");
    if (canvas && canvas.width > 0) {
      const pixel = canvas.getContext("2d").getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
      if (pixel[3] !== 0) {
        window.kelvaneFirstFrame = performance.now();
        return;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};

const server = await serveSite(site);
const chromium = await startChromium();
try {
  // The bare window's page: the game's page with the bare program in the game's place, served
  // as the game's is (compressed, with its icon beside it), so that the two load alike.
  let bareServer = null;
  if (bare) {
    const page = readFileSync(path.join(site, "index.html"), "utf8")
      .replaceAll("kelvane.js", "bare_window.js")
      .replaceAll("kelvane.wasm", "bare_window.wasm")
      .replace("window.kelvane_entry", "window.bare_window_entry")
      .replace("qt: {", `arguments: ["800", "600", "808080"], qt: {`);
    // A page that still names a file of the game's would time the game in the bare's place.
    const left = page.match(/kelvane(\.js|\.wasm|_entry)/);
    if (left)
      throw new Error(`the bare window's page still names ${left[0]}`);
    writeFileSync(path.join(bare, "index.html"), page);
    writeFileSync(path.join(bare, "index.html.gz"), gzipSync(page, { level: 9 }));
    copyFileSync(path.join(site, "favicon.png"), path.join(bare, "favicon.png"));
    bareServer = await serveSite(bare);
  }
  const firstFrame = async (url) => {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFirstFrame);
    await page.goto(url);
    const at = await waitFor(page, () => page.evaluate(() => window.kelvaneFirstFrame), Boolean, 20000);
    await page.close();
    return at;
  };
  const firstFrames = [];
  const bareFrames = [];
  for (let run = 0; run < runs; ++run) {
    firstFrames.push(await firstFrame(server.url));
    if (bareServer)
      bareFrames.push(await firstFrame(bareServer.url));
  }
  console.log(`first frame after navigation: median ${median(firstFrames).toFixed(0)} ms of ${runs} ` +
              `(${firstFrames.map((t) => t.toFixed(0)).join(", ")})`);
  if (bareServer) {
    console.log(`first frame of the bare Qt window: median ${median(bareFrames).toFixed(0)} ms ` +
                `(${bareFrames.map((t) => t.toFixed(0)).join(", ")}); the game takes ` +
                `${(median(firstFrames) / median(bareFrames)).toFixed(2)} times as long`);
    await bareServer.close();
  }

  // The drop at the normal speed: the times, in the page, at which the board's picture changes
  // while no key is pressed; one change a tick.
  const page = await chromium.browser.newPage();
  await page.goto(server.url);
  const main = await startFromMenu(page);
  const [x, y] = (await waitFor(page, async () => reader.read(await canvasOf(page, mainTitle)), (b) => b.origin)).origin;
  const origin = { x, y };
  const changes = await page.evaluate((title, at, seconds) => new Promise((resolve) => {
    const holder = [...document.getElementById("screen").children].find((c) => c.shadowRoot);
    const canvas = [...holder.shadowRoot.querySelectorAll(".qt-window")]
      .find((w) => w.querySelector(".window-name")?.textContent === title).querySelector("canvas");
    const context = canvas.getContext("2d");
    const times = [];
    let last = "";
    const end = performance.now() + seconds * 1000;
    const look = () => {
      const data = context.getImageData(at.x, at.y + 32, 256, 288).data;
      let hash = 0;
      for (let i = 0; i < data.length; i += 4)
        hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      const now = performance.now();
      if (String(hash) !== last) {
        times.push(now);
        last = String(hash);
      }
      if (now < end)
        requestAnimationFrame(look);
      else
        resolve(times);
    };
    requestAnimationFrame(look);
  }), mainTitle, origin, 6);
  const intervals = changes.slice(2).map((t, i) => t - changes[i + 1]);
  console.log(`drop at the normal speed: median ${median(intervals).toFixed(1)} ms between frames that change, ` +
              `from ${Math.min(...intervals).toFixed(1)} to ${Math.max(...intervals).toFixed(1)} ms over ${intervals.length} drops`);

  // The game at its fastest speed: "速度加快100ms" from the settings menu until the interval is
  // the game's floor of 1 ms (500, 400, 300, 200, 100, 1), then "重新开始" and one piece's fall
  // down the empty well, a row a tick, watched frame by frame.
  const settingsMenu = { x: 59, y: 8 };
  const fasterItem = { x: 104, y: 59 };
  for (let step = 0; step < 5; ++step) {
    await page.mouse.click(main.canvas.x + settingsMenu.x, main.canvas.y + settingsMenu.y);
    await waitFor(page, () => windowsOf(page), (w) => w.length === 2);
    await page.mouse.click(main.canvas.x + fasterItem.x, main.canvas.y + fasterItem.y);
    await waitFor(page, () => windowsOf(page), (w) => w.length === 1);
  }
  const blockCentre = await reader.tilePixel(1, 8, 8); // the landed block's tile
  const restartItem = { x: 37, y: 62 };
  // One piece's fall on an empty well, from the first frame it shows in to the frame in which
  // the next piece stands at the top: its rows, and the tick in which it lands.
  const fallOnce = () => page.evaluate((title, at, block) => new Promise((resolve) => {
    const holder = [...document.getElementById("screen").children].find((c) => c.shadowRoot);
    const canvas = [...holder.shadowRoot.querySelectorAll(".qt-window")]
      .find((w) => w.querySelector(".window-name")?.textContent === title).querySelector("canvas");
    const context = canvas.getContext("2d");
    const pieceBottom = () => {
      const data = context.getImageData(at.x, at.y, 256, 336).data;
      let bottom = -1;
      for (let row = 2; row < 20; ++row)
        for (let col = 1; col < 15; ++col) {
          const i = ((row * 16 + 8) * 256 + col * 16 + 8) * 4;
          const white = data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
          const grey = data[i] === block[0] && data[i + 1] === block[1] && data[i + 2] === block[2];
          if (!white && !grey)
            bottom = row;
        }
      return bottom;
    };
    let first = -1;
    let firstAt = 0;
    let last = -1;
    const look = () => {
      const now = performance.now();
      const bottom = pieceBottom();
      if (bottom >= 0 && first < 0) {
        first = bottom;
        firstAt = now;
      } else if (first >= 0 && bottom >= 0 && bottom < last) {
        resolve({ ticks: 19 - first + 1, ms: now - firstAt });
        return;
      }
      if (bottom >= 0)
        last = bottom;
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }), mainTitle, origin, blockCentre);
  const rates = [];
  for (let fall = 0; fall < 5; ++fall) {
    await page.mouse.click(main.canvas.x + gameMenu.x, main.canvas.y + gameMenu.y);
    await waitFor(page, () => windowsOf(page), (w) => w.length === 2);
    const falling = fallOnce();
    await page.mouse.click(main.canvas.x + restartItem.x, main.canvas.y + restartItem.y);
    const { ticks, ms } = await falling;
    rates.push((ticks * 1000) / ms);
  }
  console.log(`the game at its fastest speed (1 ms): median ${median(rates).toFixed(0)} ticks a second ` +
              `(${rates.map((r) => r.toFixed(0)).join(", ")}; one piece's fall each, timed to a frame)`);

  // The browser's own floor for a timer set again from its own callback, as the game's is.
  const floor = await page.evaluate(() => new Promise((resolve) => {
    let count = 0;
    const start = performance.now();
    const tick = () => {
      if (++count < 1000)
        setTimeout(tick, 1);
      else
        resolve((performance.now() - start) / count);
    };
    setTimeout(tick, 1);
  }));
  console.log(`the browser's nested 1 ms timer: ${floor.toFixed(2)} ms a call, ${(1000 / floor).toFixed(0)} a second`);
} finally {
  await chromium.close();
  await server.close();
  reader.close();
}

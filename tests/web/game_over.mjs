// A whole game on the web page, to its end: Start, then every piece pushed down as soon as it
// shows, until the well is full and the game says "失败!" over it. Each board on the way is
// checked tile by tile: landed blocks in their grey tile, blank cells, one piece.
//
//   node game_over.mjs SITE_FOLDER TILE_SHEET

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSite, canvasOf, waitFor, mainTitle, startFromMenu } from "./site.mjs";
import { readSheet, tileLooks, picture, findBoard, readCells, pieceOf, tileSize, cols } from "./board.mjs";

const [site, sheetFile] = process.argv.slice(2);
const sheet = readSheet(sheetFile);
const looks = tileLooks(sheet);
const maxPresses = 2000; // a well of 18 rows fills long before this

let opened;
let page;

before(async () => {
  opened = await openSite(site);
  page = opened.page;
});

after(async () => opened?.close());

// The game-over text: ink darker than anything in the tile sheet, where the game writes it (from
// the middle of the well's width, row 10 of the image, down one text line).
const darkest = (() => {
  let least = 255 * 3;
  for (let y = 0; y < sheet.height; ++y)
    for (let x = 0; x < sheet.width; ++x)
      least = Math.min(least, sheet.pixel(x, y).reduce((a, b) => a + b, 0));
  return least;
})();
const textInk = (image, origin) => {
  let ink = 0;
  for (let y = 10 * tileSize; y < 12 * tileSize; ++y)
    for (let x = 3 * tileSize; x < (cols - 3) * tileSize; ++x)
      if (image.pixel(origin.x + x, origin.y + y).reduce((a, b) => a + b, 0) < darkest)
        ++ink;
  return ink;
};

test("pieces pushed down fill the well until the game says it is lost", async () => {
  await startFromMenu(page);
  const origin = await waitFor(page, async () => findBoard(picture(await canvasOf(page, mainTitle)), looks), Boolean);

  let over = false;
  let landed = 0;
  for (let press = 0; press < maxPresses && !over; ++press) {
    await page.keyboard.press("ArrowDown");
    const image = picture(await canvasOf(page, mainTitle));
    over = textInk(image, origin) > 0;
    if (!over) {
      const cells = readCells(image, origin, looks);
      // Landed blocks, blank cells and one piece; nothing else shows in the well.
      const well = cells.slice(1, -1).map((line) => line.slice(1, -1)).flat();
      assert.ok(well.every((seen) => seen === "blank" || seen === "block" || typeof seen === "number"),
                `press ${press}: ${JSON.stringify(cells)}`);
      landed = Math.max(landed, well.filter((seen) => seen === "block").length);
      assert.ok(pieceOf(cells).cells.length <= 4);
    }
  }
  assert.ok(over, "the game never ended");
  assert.ok(landed >= 3, `only ${landed} landed blocks before the end`);
  // Once lost, the keys move nothing.
  const ended = await canvasOf(page, mainTitle);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowDown");
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.deepEqual((await canvasOf(page, mainTitle)).data, ended.data);
  assert.deepEqual(opened.record.errors, []);
});

// A whole game on the web page, to its end: Start, then every piece pushed down as soon as it
// shows, until the well is full and the game says "失败!" over it. Each board on the way is
// checked tile by tile: landed blocks in their grey tile, blank cells, one piece.
//
//   node game_over.mjs BROWSER SITE_FOLDER BOARD_READER TILE_SHEET   (BROWSER: chromium or firefox)

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { canvasOf, waitFor, mainTitle, startFromMenu } from "./site.mjs";
import { openScenario } from "./scenario.mjs";

const maxPresses = 2000; // a well of 18 rows fills long before this

let scene;
let opened;
let page;
let reader;
before(async () => {
  scene = await openScenario();
  ({ reader, opened, page } = scene);
});

after(() => scene?.close());

test("pieces pushed down fill the well until the game says it is lost", async () => {
  await startFromMenu(page);
  await waitFor(page, async () => reader.read(await canvasOf(page, mainTitle)), (board) => board.origin !== null);

  let over = false;
  let landed = 0;
  for (let press = 0; press < maxPresses && !over; ++press) {
    await page.keyboard.press("ArrowDown");
    const board = await reader.read(await canvasOf(page, mainTitle));
    over = board.lost;
    if (!over) {
      // Landed blocks, blank cells and one piece; nothing else shows in the well.
      assert.equal(board.walls, "", `press ${press}`);
      assert.equal(board.well, "", `press ${press}: ${JSON.stringify(board.cells)}`);
      landed = Math.max(landed, board.cells.flat().filter((seen) => seen === "block").length);
      assert.ok(board.piece.length <= 4, `press ${press}: ${JSON.stringify(board.piece)}`);
    }
  }
  assert.ok(over, "the game never ended");
  assert.ok(landed >= 3, `only ${landed} landed blocks before the end`);
  // Once lost, the keys move nothing.
  const ended = await canvasOf(page, mainTitle);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowDown");
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal((await canvasOf(page, mainTitle)).png, ended.png);
  assert.deepEqual(opened.record.errors, []);
});

// The page at the device pixel ratios of common screens, 1.5 and 2 (1 is the other scenarios'):
// the game's window at the desktop's size in CSS pixels, drawn at the screen's own resolution,
// its tiles crisp. At 2 every tile is read exactly, each of its pixels a 2 x 2 block; at 1.5 a
// tile's pixels take one or two device pixels each, so there the board is checked to hold no
// colour that a blend of the tiles' would make.
//
//   node scales.mjs BROWSER SITE_FOLDER BOARD_READER TILE_SHEET   (BROWSER: chromium or firefox)

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSite, canvasOf, waitFor, mainTitle, startFromMenu } from "./site.mjs";
import { browserName, site, startReader } from "./scenario.mjs";

// The main window's canvas in CSS pixels, and the board's image in it: 16 x 21 tiles of 16
// pixels; its first row holds the score, in text.
const windowSize = { width: 258, height: 377 };
const tile = 16;
const boardSize = { width: 16 * tile, height: 21 * tile };

let reader;
let origin; // the board's image in the window's canvas, in CSS pixels

before(async () => {
  reader = await startReader();
});

after(() => reader?.close());

// Runs `check` on the page opened at `scale` once a game is started from the menu, then closes it.
const withGameAt = async (scale, check) => {
  const opened = await openSite(site, browserName, scale);
  try {
    await startFromMenu(opened.page);
    await check(opened.page);
    assert.deepEqual(opened.record.errors, []);
  } finally {
    await opened.close();
  }
};

test("at 2, the window has twice the desktop's pixels and every tile reads exactly", () => withGameAt(2, async (page) => {
  const canvas = await canvasOf(page, mainTitle);
  assert.deepEqual([canvas.width, canvas.height], [windowSize.width * 2, windowSize.height * 2]);
  const board = await waitFor(page, async () => reader.read(await canvasOf(page, mainTitle), 2),
                              (b) => b.origin !== null && b.piece.length > 0);
  assert.equal(board.walls, "");
  assert.equal(board.playfield, "");
  assert.ok(board.piece.length === 3 || board.piece.length === 4, JSON.stringify(board.piece));
  assert.ok(board.origin.every((at) => at % 2 === 0), JSON.stringify(board.origin));
  origin = { x: board.origin[0] / 2, y: board.origin[1] / 2 };
}));

test("at 1.5, the window has one and a half times the desktop's pixels and no tile is blurred", () => withGameAt(1.5, async (page) => {
  assert.ok(origin, "the board's place is taken from the page at 2");
  const scale = 1.5;
  const canvas = await canvasOf(page, mainTitle);
  assert.deepEqual([canvas.width, canvas.height],
                   [Math.round(windowSize.width * scale), Math.round(windowSize.height * scale)]);
  // The walls and the well, below the score, one device pixel in from each edge, once the board
  // is drawn with its first piece (more colours than white and the wall's three; a canvas not
  // yet drawn shows one, and a blend would show many): no colour but the tiles'.
  const area = [Math.ceil(origin.x * scale) + 1, Math.ceil((origin.y + tile) * scale) + 1,
                Math.floor(boardSize.width * scale) - 2, Math.floor((boardSize.height - tile) * scale) - 2];
  const wallAndWhite = 4;
  const seen = await waitFor(page, async () => reader.blended(await canvasOf(page, mainTitle), area),
                             ({ colours }) => colours > wallAndWhite);
  assert.equal(seen.blended, "");
}));

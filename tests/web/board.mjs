// The game's board as the page shows it: the tile sheet read from the program's own resource,
// the main window's canvas read back pixel for pixel, and each cell of the well told apart by the
// tile it shows. The well's geometry is the game's: 14 x 18 cells inside walls in columns 0 and
// 15 and rows 1 and 20, the score above them in row 0, 16 pixels a tile, four tiles a sheet row.

import { readFileSync } from "node:fs";

export const tileSize = 16;
export const cols = 16;
export const rows = 21;
const sheetColumns = 4;
const wallTile = 0;
const blockTile = 1;
export const firstPieceTile = 4;
export const lastPieceTile = 14;
const key = [0xff, 0x00, 0xff]; // sheet pixels never copied where a piece is drawn

// The sheet as rows of [r, g, b], from a 24-bit Windows bitmap (bottom-up, rows padded to 4 bytes).
export function readSheet(file) {
  const data = readFileSync(file);
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const height = data.readInt32LE(22);
  if (data.readUInt16LE(28) !== 24)
    throw new Error(`${file}: not a 24-bit bitmap`);
  const stride = Math.ceil((width * 3) / 4) * 4;
  const pixel = (x, y) => {
    const at = offset + (height - 1 - y) * stride + x * 3;
    return [data[at + 2], data[at + 1], data[at]];
  };
  return { width, height, pixel };
}

// The pixels tile `tile` puts in a cell: keyed (a piece) shows white where the sheet has its key.
function tilePixels(sheet, tile, keyed) {
  const x0 = (tile % sheetColumns) * tileSize;
  const y0 = Math.floor(tile / sheetColumns) * tileSize;
  const out = [];
  for (let y = 0; y < tileSize; ++y)
    for (let x = 0; x < tileSize; ++x) {
      const p = sheet.pixel(x0 + x, y0 + y);
      out.push(keyed && p.every((v, i) => v === key[i]) ? [255, 255, 255] : p);
    }
  return out;
}

export function tileLooks(sheet) {
  const looks = new Map();
  looks.set("wall", tilePixels(sheet, wallTile, false));
  // A landed block: drawn whole with the landed cells, keyed where the piece lands.
  looks.set("block", tilePixels(sheet, blockTile, false));
  looks.set("landed", tilePixels(sheet, blockTile, true));
  for (let tile = firstPieceTile; tile <= lastPieceTile; ++tile)
    looks.set(tile, tilePixels(sheet, tile, true));
  looks.set("blank", Array.from({ length: tileSize * tileSize }, () => [255, 255, 255]));
  return looks;
}

// The canvas pixels as { width, height, pixel(x, y) } from an RGBA array.
export function picture({ width, height, data }) {
  return {
    width,
    height,
    pixel: (x, y) => {
      const at = (y * width + x) * 4;
      return [data[at], data[at + 1], data[at + 2]];
    },
  };
}

const cellMatches = (image, left, top, look) => {
  for (let y = 0; y < tileSize; ++y)
    for (let x = 0; x < tileSize; ++x) {
      const want = look[y * tileSize + x];
      const got = image.pixel(left + x, top + y);
      if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2])
        return false;
    }
  return true;
};

// Where the board's image starts in the window's canvas: the top-left wall tile, found by its
// pixels, one tile row under the image's top.
export function findBoard(image, looks) {
  const wall = looks.get("wall");
  for (let top = 0; top + tileSize <= image.height; ++top)
    for (let left = 0; left + tileSize <= image.width; ++left)
      if (cellMatches(image, left, top, wall) && cellMatches(image, left + tileSize, top, wall) &&
          cellMatches(image, left, top + tileSize, wall))
        return { x: left, y: top - tileSize };
  return null;
}

// What every cell of the walls and the well shows: "wall", "block" (landed), "blank", a piece
// tile's number, or "?" for pixels that are none of these.
export function readCells(image, origin, looks) {
  const cells = [];
  for (let row = 1; row < rows; ++row) {
    const line = [];
    for (let col = 0; col < cols; ++col) {
      const left = origin.x + col * tileSize;
      const top = origin.y + row * tileSize;
      let seen = "?";
      for (const [name, look] of looks)
        if (cellMatches(image, left, top, look)) {
          seen = name === "landed" ? "block" : name;
          break;
        }
      line.push(seen);
    }
    cells.push(line);
  }
  return cells; // cells[row - 1][col]
}

// The falling piece: the cells that show a piece tile, as "col,row" strings, with its tile.
export function pieceOf(cells) {
  const found = [];
  let tile = null;
  cells.forEach((line, r) => line.forEach((seen, col) => {
    if (typeof seen === "number") {
      found.push(`${col},${r + 1}`);
      tile = seen;
    }
  }));
  return { cells: found.sort(), tile };
}

// Empty when the walls are whole and every cell of the well is blank or one piece tile: every
// tile checked pixel for pixel. Otherwise the first cell that is not.
export function boardFault(cells) {
  for (let r = 0; r < cells.length; ++r)
    for (let col = 0; col < cols; ++col) {
      const row = r + 1;
      const wall = row === 1 || row === rows - 1 || col === 0 || col === cols - 1;
      const seen = cells[r][col];
      if (wall ? seen !== "wall" : !(seen === "blank" || typeof seen === "number"))
        return `cell ${col},${row} shows ${seen}`;
    }
  const tiles = new Set(cells.flat().filter((seen) => typeof seen === "number"));
  if (tiles.size > 1)
    return `pieces in tiles ${[...tiles].join(", ")}`;
  return "";
}

// The game's board as the page shows it, read by board_reader, the reader the desktop tests use
// (tests/support/screen), asked about the window's canvas as a PNG picture.
//
// A reading holds `origin` (null when no board shows), `cells` (rows of what each cell shows: a
// piece's tile number, "wall", "block", "removed", "white", "tile N" or "?"), `walls` and `well`
// (the first cell that is not as it must be, empty when none), the falling `piece` as [col, row]
// cells with its `tile`, `playfield` (the first cell that differs from that piece on white),
// `square`, `turns` (the piece turned a quarter turn clockwise about each cell that can be its
// centre) and `lost` (whether "失败!" shows).

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export async function boardReader(readerProgram, sheetFile) {
  const reader = spawn(readerProgram, [sheetFile], { stdio: ["pipe", "pipe", "inherit"] });
  const pending = [];
  let ended = null;
  const end = (error) => {
    ended = error;
    pending.splice(0).forEach(({ reject }) => reject(ended));
  };
  reader.on("error", end); // it could not be started
  reader.on("exit", (code, signal) => end(new Error(`board_reader ended (${signal ?? code})`)));
  createInterface({ input: reader.stdout }).on("line", (line) => pending.shift()?.resolve(JSON.parse(line)));
  // The reader's answer to `request`; a request it could not answer throws its error.
  const ask = (request) => new Promise((resolve, reject) => {
    if (ended)
      return reject(ended);
    pending.push({
      resolve: (answer) => (answer.error ? reject(new Error(`board_reader: ${answer.error}`)) : resolve(answer)),
      reject,
    });
    reader.stdin.write(`${JSON.stringify(request)}\n`);
  });
  return {
    // The board on `canvas` ({ png: base64 }, as canvasOf gives it), drawn at `scale` device
    // pixels a pixel.
    read: ({ png }, scale = 1) => ask({ png, scale }),
    // { blended, colours }: the first pixel of `area` ([x, y, width, height]) of `canvas` in a
    // colour no tile has ("" when none), and how many colours the area holds.
    blended: ({ png }, area) => ask({ png, blended: area }),
    // `cells` moved by `columns` and `rows`, in the reader's order.
    async shifted(cells, columns, rows) {
      return (await ask({ shift: cells, columns, rows })).cells;
    },
    // Pixel (x, y) of the sheet's tile `tile`, as [r, g, b].
    async tilePixel(tile, x, y) {
      return (await ask({ tilePixel: [tile, x, y] })).rgb;
    },
    close() {
      reader.stdin.end();
    },
  };
}

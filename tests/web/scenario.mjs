// What every browser scenario starts from: its command line, BROWSER SITE_FOLDER BOARD_READER
// TILE_SHEET (BROWSER: chromium or firefox), the board reader, and the site opened in the browser.

import { boardReader } from "./board.mjs";
import { openSite } from "./site.mjs";

export const [browserName, site, readerProgram, sheetFile] = process.argv.slice(2);

export const startReader = () => boardReader(readerProgram, sheetFile);

// The reader and the site opened in the browser; close() ends both.
export async function openScenario() {
  const reader = await startReader();
  try {
    const opened = await openSite(site, browserName);
    return {
      reader, opened, page: opened.page,
      close: async () => {
        try {
          await opened.close();
        } finally {
          reader.close();
        }
      },
    };
  } catch (error) {
    reader.close();
    throw error;
  }
}

// The web page played as a player meets it, in headless Chromium with real mouse clicks and key
// presses: the page and its window, what a screen reader finds on it, Start from the "游戏" menu, every tile of the well read back
// from the canvas, pause, moves and turns, the About box opened and closed twice while the game
// runs on, and closed by Return, and Exit to the page that says the game has ended. The steps share one page and run
// in order; each later step needs the earlier ones.
//
//   node e2e.mjs BROWSER SITE_FOLDER BOARD_READER TILE_SHEET     (BROWSER: chromium or firefox)
//
// Chromium's accessibility tree is read through the DevTools protocol, which Firefox does not
// speak; there that step is left out.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { windowsOf, canvasOf, waitFor, mainTitle, mainWindow, startFromMenu } from "./site.mjs";
import { browserName, openScenario } from "./scenario.mjs";

const aboutTitle = "关于";
// Where the commands are in the main window's canvas: the menu bar's captions; the About box's
// close button (its form's Button1).
const aboutMenu = { x: 97, y: 8 };
const exitMenu = { x: 135, y: 8 };
const closeButton = { x: 277, y: 228 };
// The About box's links (its form's RzURLLabel4 and RzURLLabel1, their texts from the left), and
// what they open: the addresses every build is given unless told others (ui/CMakeLists.txt).
const homePageLink = { x: 115, y: 95 };
const mailLink = { x: 115, y: 119 };
const homePage = "https://example.org/";
const mailAddress = "game@example.org";
const longerThanATickMs = 800;

let scene;
let opened;
let page;
let reader;

const windowTitled = async (title) => (await windowsOf(page)).find((w) => w.title === title);
const click = async (title, at) => {
  const { canvas } = await windowTitled(title);
  await page.mouse.click(canvas.x + at.x, canvas.y + at.y);
};
const boardNow = async () => reader.read(await canvasOf(page, mainTitle));
const pieceNow = async () => {
  const { piece, tile } = await boardNow();
  return { cells: piece, tile };
};
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

before(async () => {
  scene = await openScenario();
  ({ reader, opened, page } = scene);
});

after(() => scene?.close());

test("the page shows the game's window centred, with its title and icon", async () => {
  assert.equal(await page.title(), mainTitle);
  assert.equal(await page.$eval("link[rel=icon]", (link) => link.getAttribute("href")), "favicon.png");
  const main = await mainWindow(page);
  const viewport = page.viewport();
  // The window with its frame, centred on the page give or take the frame's few pixels.
  assert.ok(Math.abs(main.canvas.x + main.canvas.width / 2 - viewport.width / 2) <= 6, JSON.stringify(main));
  assert.ok(Math.abs(main.canvas.y + main.canvas.height / 2 - viewport.height / 2) <= 16, JSON.stringify(main));
  assert.equal(await page.$eval("#loading", (note) => note.hidden), true);
});

// What a screen reader gets: the browser's accessibility tree, through the DevTools protocol.
const readerSees = async () => {
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  return nodes.filter((node) => !node.ignored).map((node) => ({
    role: node.role?.value, name: node.name?.value ?? "", description: node.description?.value ?? "",
  }));
};

// What the page's live region has said, line by line: the game's announcements, which a screen
// reader reads as they come.
const announced = async () => {
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const region = nodes.find((node) => !node.ignored && node.role?.value === "status" &&
                             node.properties?.some((p) => p.name === "live" && p.value.value === "polite"));
  const lines = [];
  const walk = (node) => {
    if (node.role?.value === "StaticText")
      lines.push(node.name?.value ?? "");
    else
      (node.childIds ?? []).forEach((id) => byId.has(id) && walk(byId.get(id)));
  };
  if (region)
    walk(region);
  return lines;
};
const chromiumOnly = { skip: browserName !== "chromium" && "the accessibility tree is read through Chromium's DevTools protocol" };

test("a screen reader finds the menus and the board, in Chinese, with nothing to press first", chromiumOnly, async () => {
  const seen = await waitFor(page, readerSees, (nodes) => nodes.some((node) => node.role === "menubar"));
  const items = seen.filter((node) => node.role === "menuitem").map((node) => node.name);
  assert.deepEqual(items, ["游戏", "设置", "关于", "退出"]);
  assert.ok(seen.some((node) => node.name === "游戏区"));
  assert.ok(seen.some((node) => node.description === "未开始"));
  assert.deepEqual(seen.filter((node) => /[A-Za-z]{3}/.test(node.name) && !node.name.includes("Kelvane")), []);
});

test("Start from the game menu draws the walls and one piece, every tile pixel for pixel", async () => {
  await startFromMenu(page);
  const board = await waitFor(page, boardNow, (b) => b.origin !== null && b.piece.length > 0);
  assert.equal(board.walls, "");
  assert.equal(board.playfield, "");
  assert.ok(board.piece.length === 3 || board.piece.length === 4, JSON.stringify(board.piece));
});

test("Return pauses: the piece stays put longer than a tick", async () => {
  await page.keyboard.press("Enter");
  const paused = await pieceNow();
  await pause(longerThanATickMs);
  assert.deepEqual(await pieceNow(), paused);
});

test("a paused piece follows the arrow keys, one cell a press, and turns", async () => {
  for (const [key, dc] of [["ArrowLeft", -1], ["ArrowRight", 1], ["ArrowRight", 1], ["ArrowLeft", -1]]) {
    const before_ = await pieceNow();
    await page.keyboard.press(key);
    const moved = await waitFor(page, pieceNow, (p) => !same(p.cells, before_.cells));
    assert.deepEqual(moved.cells, await reader.shifted(before_.cells, dc, 0), key);
  }
  const before_ = await boardNow();
  await page.keyboard.press("ArrowUp");
  if (before_.square) {
    await pause(longerThanATickMs);
    assert.deepEqual((await pieceNow()).cells, before_.piece, "the square turned");
  } else {
    const turned = await waitFor(page, pieceNow, (p) => !same(p.cells, before_.piece), 1500);
    assert.ok(before_.turns.some((cells) => same(cells, turned.cells)),
              `${JSON.stringify(turned.cells)} is not ${JSON.stringify(before_.piece)} turned`);
    assert.equal(turned.tile, before_.tile);
  }
  const after_ = await boardNow();
  assert.equal(after_.walls, "");
  assert.equal(after_.playfield, "");
});

test("a screen reader hears the game start and pause, each once", chromiumOnly, async () => {
  // Start came from the menu and Return paused: the running game's board, then the paused one.
  const lines = await waitFor(page, announced, (said) => said.length >= 2);
  assert.deepEqual(lines, ["得分:0，进行中", "得分:0，已暂停"]);
});

test("the keys that would scroll the page are kept for the game", async () => {
  // The page cannot scroll (it fits the window), so what is checked is that the browser was told
  // not to act on the keys: each event, caught on its way in, ends with its default prevented.
  // Left and Right, four turns and Down leave the paused piece one row lower.
  await page.evaluate(() => {
    window.keptKeys = [];
    window.addEventListener("keydown", (event) => window.keptKeys.push(event), true);
  });
  const before_ = await pieceNow();
  const keys = ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowUp", " ", " ", "ArrowDown", "PageDown", "End"];
  for (const key of keys)
    await page.keyboard.press(key);
  const lower = await reader.shifted(before_.cells, 0, 1);
  await waitFor(page, pieceNow, (p) => same(p.cells, lower));
  assert.deepEqual(await page.evaluate(() => window.keptKeys.map((event) => `${event.key}:${event.defaultPrevented}`)),
                   keys.map((key) => `${key}:true`));
  assert.equal(await page.evaluate(() => [scrollX, scrollY].join()), "0,0");
});

test("Return continues the fall", async () => {
  const before_ = await pieceNow();
  await page.keyboard.press("Enter");
  const fallen = await waitFor(page, pieceNow, (p) => !same(p.cells, before_.cells), 3000);
  assert.deepEqual(fallen.cells, await reader.shifted(before_.cells, 0, 1));
});

test("the About box opens and closes twice while the game runs on", async () => {
  for (let opening = 0; opening < 2; ++opening) {
    await click(mainTitle, aboutMenu);
    await waitFor(page, () => windowTitled(aboutTitle), Boolean);
    if (opening === 0 && browserName === "chromium")
      await waitFor(page, readerSees, (nodes) => nodes.some((node) => node.role === "button" && node.name === "关闭"));
    const behind = await pieceNow();
    await waitFor(page, pieceNow, (p) => !same(p.cells, behind.cells), 3000);
    await click(aboutTitle, closeButton);
    await waitFor(page, () => windowsOf(page), (windows) => windows.length === 1);
  }
  // The keyboard is the game's again.
  const before_ = await pieceNow();
  await page.keyboard.press("ArrowLeft");
  await waitFor(page, pieceNow, (p) => !same(p.cells, before_.cells));
});

test("the About box's links ask the browser for the home page in a new tab and for the mail program", async () => {
  await click(mainTitle, aboutMenu);
  await waitFor(page, () => windowTitled(aboutTitle), Boolean);
  // What the page asks of the browser is recorded in place of a tab opened on the network.
  await page.evaluate(() => {
    window.openedLinks = [];
    window.browserOpen = window.open;
    window.open = (url, target) => {
      window.openedLinks.push([String(url), target]);
      return null;
    };
  });
  await click(aboutTitle, homePageLink);
  await click(aboutTitle, mailLink);
  const opened_ = await waitFor(page, () => page.evaluate(() => window.openedLinks), (links) => links.length >= 2);
  // The browser's own again, for the tests after this one.
  await page.evaluate(() => {
    window.open = window.browserOpen;
  });
  assert.deepEqual(opened_, [[homePage, "_blank"], [`mailto:${mailAddress}`, "_blank"]]);
  await click(aboutTitle, closeButton);
  await waitFor(page, () => windowsOf(page), (windows) => windows.length === 1);
});

test("Return closes the About box by its default button; the page and the game stay, and the box opens again", async () => {
  const { browser } = opened.browser;
  const tabs = async () => (await browser.pages()).length;
  const tabsBefore = await tabs();
  await click(mainTitle, aboutMenu);
  await waitFor(page, () => windowTitled(aboutTitle), Boolean);
  // Return must press nothing else: a link it opened would come up in a tab of its own, in front
  // of the game's page, whose frames would then stop.
  let onTab;
  const newTab = new Promise((resolve) => {
    onTab = (target) => resolve(target.url() || "a new tab");
    browser.on("targetcreated", onTab);
  });
  const boxClosed = waitFor(page, () => windowsOf(page), (windows) => windows.length === 1);
  boxClosed.catch(() => {}); // left waiting where a tab came up instead
  await page.keyboard.press("Enter");
  const opening = await Promise.race([boxClosed.then(() => null), newTab]);
  browser.off("targetcreated", onTab);
  if (opening !== null)
    await Promise.all((await browser.pages()).filter((other) => other !== page).map((other) => other.close()));
  assert.equal(opening, null, "Return opened a tab instead of closing the box");
  assert.equal(await tabs(), tabsBefore);
  assert.equal(page.isClosed(), false);
  const before_ = await pieceNow();
  await page.keyboard.press("ArrowLeft");
  await waitFor(page, pieceNow, (p) => !same(p.cells, before_.cells));
  await click(mainTitle, aboutMenu);
  await waitFor(page, () => windowTitled(aboutTitle), Boolean);
  await click(aboutTitle, closeButton);
  await waitFor(page, () => windowsOf(page), (windows) => windows.length === 1);
  assert.equal(await tabs(), tabsBefore);
});

test("Exit leaves a page that says the game has ended and starts it again", async () => {
  await click(mainTitle, exitMenu);
  await page.waitForSelector("#ended:not([hidden])");
  assert.match(await page.$eval("#ended", (note) => note.innerText), /游戏已结束/);
  await Promise.all([page.waitForNavigation(), page.click("#again")]);
  await mainWindow(page);
});

test("the page fetched nothing from elsewhere and said nothing wrong", () => {
  // Qt's window frames draw their buttons from pictures inside its own code (data: addresses).
  const { record, server } = opened;
  const foreign = record.requests.filter((url) => !url.startsWith(server.url) && !url.startsWith("data:"));
  assert.deepEqual(foreign, []);
  assert.deepEqual(record.failed, []);
  assert.deepEqual(record.errors, []);
});

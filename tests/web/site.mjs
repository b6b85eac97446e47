// What every browser test of the web page shares: the site served on the loopback address by a
// small static server of the test's own, and Debian's Chromium (through the DevTools protocol) or
// Firefox ESR (through WebDriver BiDi) started headless on a fresh profile.

import { createServer } from "node:http";
import { access, readFile, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

// Serves the folder `site` on 127.0.0.1 at a port of the system's choosing, sending the
// pre-compressed copy of a file where the browser takes gzip, as a static server would be set
// up to. Records every path asked for.
export async function serveSite(site) {
  const asked = [];
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    asked.push(url.pathname);
    const name = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    // Only the files of the folder itself: no other path reaches the disk.
    if (!/^[A-Za-z0-9._-]+$/.test(name) || name.startsWith(".")) {
      response.writeHead(404).end();
      return;
    }
    const type = types[path.extname(name)] ?? "application/octet-stream";
    const gzip = /\bgzip\b/.test(request.headers["accept-encoding"] ?? "") &&
                 (await access(path.join(site, `${name}.gz`)).then(() => true, () => false));
    try {
      const body = await readFile(path.join(site, gzip ? `${name}.gz` : name));
      const headers = { "Content-Type": type, "Cache-Control": "no-store" };
      if (gzip)
        headers["Content-Encoding"] = "gzip";
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    asked,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Debian's Chromium, headless, on a profile of its own that is removed afterwards, its page shown
// at `scale` device pixels a CSS pixel. Chromium's sandbox cannot start for root, so it is left
// off only there.
export async function startChromium(scale = 1) {
  const profile = await mkdtemp(path.join(tmpdir(), "kelvane-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
                "--window-size=1024,768"];
  if (process.getuid && process.getuid() === 0)
    args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.KELVANE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args,
    defaultViewport: viewport(scale),
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Debian's Firefox ESR, headless, on a fresh profile of puppeteer's making, at `scale`. Its
// content sandbox needs a user namespace, which root in a chroot cannot make, so it is left off
// only for root.
export async function startFirefox(scale = 1) {
  const env = { ...process.env };
  if (process.getuid && process.getuid() === 0)
    env.MOZ_DISABLE_CONTENT_SANDBOX = "1";
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.KELVANE_FIREFOX ?? "/usr/bin/firefox-esr",
    headless: true,
    env,
    defaultViewport: viewport(scale),
    extraPrefsFirefox: { "app.update.enabled": false, "browser.shell.checkDefaultBrowser": false },
  });
  return { browser, close: () => browser.close() };
}

const viewport = (scale) => ({ width: 1024, height: 768, deviceScaleFactor: scale });
export const browsers = { chromium: startChromium, firefox: startFirefox };

// Qt keeps the program's windows in a shadow root of an element it adds to the page's screen;
// each is a div.qt-window with its title and a 2D canvas. These run in the page.
const windowsInPage = () => {
  const holder = [...document.getElementById("screen").children].find((child) => child.shadowRoot);
  if (!holder)
    return [];
  return [...holder.shadowRoot.querySelectorAll(".qt-window")].map((window_) => {
    const canvas = window_.querySelector("canvas");
    const box = canvas ? canvas.getBoundingClientRect() : null;
    return {
      title: window_.querySelector(".window-name")?.textContent ?? "",
      canvas: box && { x: box.x, y: box.y, width: box.width, height: box.height },
    };
  });
};

// The program's windows on the page: their titles and where their canvases are.
export const windowsOf = (page) => page.evaluate(windowsInPage);

// The pixels of the canvas of the window titled `title`: its size, and its picture as a PNG file
// in base64 (lossless, and far quicker to bring out of the page than the pixels one by one).
export const canvasOf = (page, title) => page.evaluate((wanted) => {
  const holder = [...document.getElementById("screen").children].find((child) => child.shadowRoot);
  const window_ = [...holder.shadowRoot.querySelectorAll(".qt-window")]
    .find((w) => w.querySelector(".window-name")?.textContent === wanted);
  const canvas = window_.querySelector("canvas");
  const png = canvas.toDataURL("image/png");
  return { width: canvas.width, height: canvas.height, png: png.slice(png.indexOf(",") + 1) };
}, title);

// Waits, on the page's own frames, until `check` (run in node on what `read` returns) holds;
// returns what was read last. Gives up after `timeoutMs`.
export async function waitFor(page, read, check, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  let seen;
  for (;;) {
    seen = await read();
    if (check(seen))
      return seen;
    if (Date.now() > deadline)
      throw new Error(`gave up waiting; last seen: ${JSON.stringify(seen).slice(0, 300)}`);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
}

// Everything the page says and asks for: console messages, page errors, failed requests and
// every address requested.
export function watchPage(page) {
  const record = { errors: [], requests: [], failed: [] };
  page.on("pageerror", (error) => record.errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error")
      record.errors.push(message.text());
  });
  page.on("request", (request) => record.requests.push(request.url()));
  page.on("requestfailed", (request) => record.failed.push(request.url()));
  return record;
}

// The game's window and where its commands are in its canvas: the "游戏" menu's caption and its
// first item, "开始", below it.
export const mainTitle = "Kelvane(简洁版)";
export const gameMenu = { x: 21, y: 8 };
export const startItem = { x: 37, y: 29 };

// The game's window once the page shows it.
export const mainWindow = (page) => waitFor(
  page, async () => (await windowsOf(page)).find((w) => w.title === mainTitle), (w) => w?.canvas?.width > 0, 20000);

// Start from the "游戏" menu, clicked as a player clicks it. Returns the game's window.
export async function startFromMenu(page) {
  const main = await mainWindow(page);
  await page.mouse.click(main.canvas.x + gameMenu.x, main.canvas.y + gameMenu.y);
  await waitFor(page, () => windowsOf(page), (windows) => windows.length === 2);
  await page.mouse.click(main.canvas.x + startItem.x, main.canvas.y + startItem.y);
  return main;
}

// The site served and opened in a fresh browser, "chromium" or "firefox", at `scale` device
// pixels a CSS pixel, its page watched from the first request.
export async function openSite(site, browserName, scale = 1) {
  const start = browsers[browserName];
  if (!start)
    throw new Error(`no browser named ${browserName}: ${Object.keys(browsers).join(" or ")}`);
  const server = await serveSite(site);
  let browser = null;
  const close = async () => {
    try {
      await browser?.close();
    } finally {
      await server.close();
    }
  };
  try {
    browser = await start(scale);
    const page = await browser.browser.newPage();
    const record = watchPage(page);
    await page.goto(server.url);
    return { server, browser, page, record, close };
  } catch (error) {
    await close();
    throw error;
  }
}

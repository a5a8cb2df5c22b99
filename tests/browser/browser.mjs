// What the browser scripts share: the built page served on loopback, the system's chromium, and the
// game's page driven by touch with its trace lines read from the console.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const defaultSite = path.join(root, "build-web/site");
export const EventTimeoutMs = 60000;

export const phone = { name: "phone", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const tablet = { name: "tablet", width: 1024, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: true };

// The most pixels the page draws its canvas with (src/app/web/density.js).
export const MaxDrawnPixels = 1024 * 768;

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".json": "application/json", ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml" };

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

export function check(condition, what) {
  if (!condition) throw new Error(what);
  console.log(`  ok: ${what}`);
}

// The page's folder on a loopback port; resolves to the server, whose address gives the port. A test
// may change what it serves: `server.folder`, `server.route(request, response)` (true when it answered),
// `server.hold` (requests wait unanswered in `server.held` until the test answers them); `server.seen`
// lists every path asked for; `server.stop()` ends every connection, as a server that is gone, and
// `server.start()` takes the same port again.
export function serve(folder) {
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    server.seen.push(name);
    if (server.route(request, response)) return;
    if (server.hold) {
      server.held.push({ name, response });
      return;
    }
    sendFile(server.folder, name, response);
  });
  Object.assign(server, { folder, seen: [], held: [], hold: false, route: () => false });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  server.stop = () => new Promise((resolve) => {
    server.close(() => resolve());
    for (const socket of sockets) socket.destroy();
  });
  const listen = (port) => new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
  server.start = () => listen(server.port);
  return listen(0).then(() => {
    server.port = server.address().port;
    return server;
  });
}

export function sendFile(folder, name, response, body = null) {
  const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
  if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  if (body !== null) response.end(body(fs.readFileSync(file)));
  else fs.createReadStream(file).pipe(response);
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try { return execFileSync("which", [name]).toString().trim(); } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (apt-get install chromium)");
}

// A headless chromium with a profile of its own, which `closeBrowser` removes; `extraArgs` go to chromium.
export async function launchBrowser(profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "hd-browser-")), extraArgs = []) {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: profileDir, args });
  browser.profileDir = profileDir;
  return browser;
}

export async function closeBrowser(browser) {
  await browser.close();
  fs.rmSync(browser.profileDir, { recursive: true, force: true });
}

// Runs `play(browser)` in a browser of its own, within `timeoutMs`; false, with a line, when it fails.
export async function inOwnBrowser(timeoutMs, play) {
  const browser = await launchBrowser();
  let timer;
  try {
    const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error("timed out")), timeoutMs); });
    await Promise.race([play(browser), timeout]);
    return true;
  } catch (error) {
    console.log(`  FAILED: ${error.message}`);
    return false;
  } finally {
    clearTimeout(timer);
    await closeBrowser(browser);
  }
}

export class GamePage {
  constructor(page, cdp, viewport) {
    this.page = page;
    this.cdp = cdp;
    this.viewport = viewport;
    this.events = [];
    this.problems = [];
    // `error` events that the test itself brings about (allow() adds one).
    this.allowed = [];
    page.on("console", (message) => {
      const text = message.text();
      if (!text.startsWith("{")) return;
      try {
        const event = JSON.parse(text);
        if (event.ev) this.events.push(event);
        if (event.ev === "error" && !this.allowed.some((pattern) => pattern.test(event.what))) this.problems.push(`trace error: ${event.what}`);
      } catch { /* not a trace line */ }
    });
    page.on("pageerror", (error) => this.problems.push(`page error: ${error.message}`));
  }

  static async open(browser, viewport) {
    const page = await browser.newPage();
    await page.emulate({ viewport, userAgent: await browser.userAgent() });
    return new GamePage(page, await page.createCDPSession(), viewport);
  }

  mark() { return this.events.length; }

  allow(pattern) { this.allowed.push(pattern); }

  async waitFor(ev, since, test = () => true, timeout = EventTimeoutMs) {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      const found = this.events.slice(since).find((e) => e.ev === ev && test(e));
      if (found) return found;
      if (this.problems.length) throw new Error(this.problems.join("; "));
      await sleep(50);
    }
    throw new Error(`no '${ev}' event within ${timeout} ms (last: ${JSON.stringify(this.events.slice(-3))})`);
  }

  async open(url) {
    const since = this.mark();
    await this.page.goto(url);
    return this.waitFor("load", since);
  }

  async reload() {
    const since = this.mark();
    await this.page.reload();
    return this.waitFor("load", since);
  }

  // Puts a file into the data folder as the browser stores it, from another page of the site (a running
  // game would store its own profile over it when its page goes away), then opens `url`.
  async store(name, bytes, url = this.page.url()) {
    await this.page.goto(new URL("icon.svg", url).href);
    await this.page.evaluate((file, data) => new Promise((resolve, reject) => {
      // The file system's own database: named after the folder, version 21, one store with a timestamp index.
      const open = indexedDB.open("/data", 21);
      open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const transaction = open.result.transaction("FILE_DATA", "readwrite");
        const regularFile = 0o100644;
        transaction.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: regularFile, contents: new Uint8Array(data) }, file);
        transaction.oncomplete = () => { open.result.close(); resolve(); };
        transaction.onabort = () => reject(transaction.error);
      };
    }), `/data/${name}`, [...bytes]);
    await this.page.goto(url);
  }

  // Page coordinates of the centre of a scene object, through the game's own logical screen mapping.
  async point(objectPath) {
    return this.page.evaluate((p) => {
      if (!Module.ccall("hd_web_press_point", "number", ["string"], [p])) return null;
      const box = Module.canvas.getBoundingClientRect();
      return { x: box.left + Module.pressPoint.x * box.width, y: box.top + Module.pressPoint.y * box.height };
    }, objectPath);
  }

  async pointOf(objectPath, timeout = 10000) {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      const p = await this.point(objectPath);
      if (p) return p;
      await sleep(100);
    }
    throw new Error(`${objectPath} is not on the screen`);
  }

  // Until the object is off the screen (inactive, or gone); false if it stays.
  async gone(objectPath, timeout = 5000) {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      if (!(await this.point(objectPath))) return true;
      await sleep(100);
    }
    return false;
  }

  touch(type, points) {
    return this.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })) });
  }

  // The game's next two frames: a finger that lands and lifts within one frame makes no press.
  frames() {
    return this.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }

  async tap(objectPath) {
    const p = await this.pointOf(objectPath);
    await this.touch("touchStart", [p]);
    await this.frames();
    await this.touch("touchEnd", []);
    await this.frames();
  }

  // Taps until the event comes: a panel that is still sliding in may not take the first tap.
  async tapFor(objectPath, ev, test = () => true) {
    const since = this.mark();
    for (let attempt = 0; attempt < 5; ++attempt) {
      await this.tap(objectPath);
      try { return await this.waitFor(ev, since, test, 2500); } catch { /* again */ }
    }
    throw new Error(`tapping ${objectPath} brought no '${ev}'`);
  }

  async profile() {
    return JSON.parse(await this.page.evaluate(() => Module.ccall("hd_web_profile_json", "string", [], [])));
  }

  // The canvas: its pixels and its size on the page.
  canvas() {
    return this.page.evaluate(() => {
      const box = Module.canvas.getBoundingClientRect();
      return { width: Module.canvas.width, height: Module.canvas.height, cssWidth: box.width, cssHeight: box.height };
    });
  }

  // The page as shown, at the canvas' own density rather than the device's (the picture has no more).
  async snap(file) {
    const c = await this.canvas();
    const clip = { x: 0, y: 0, width: c.cssWidth, height: c.cssHeight, scale: c.width / c.cssWidth / this.viewport.deviceScaleFactor };
    await this.page.screenshot({ path: file, clip });
  }
}

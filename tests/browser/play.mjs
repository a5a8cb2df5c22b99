// The browser build in the system's chromium, driven by touch at a phone's and a tablet's viewport:
// load, Play, the joystick and the ability button held by two fingers, a death, Restart, another death,
// Menu, a purchase in the shop, an option changed, reload: the profile and the option are still there;
// then the page hidden mid-run, the browser's back, and a reload with the network off.
// Usage: node tests/browser/play.mjs [SITE_DIR] (default build-web/site); SHOTS=DIR also writes screenshots.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
const shots = process.env.SHOTS ? path.resolve(process.env.SHOTS) : "";
const ViewportTimeoutMs = 240000;
const EventTimeoutMs = 60000;

const viewports = [
  { name: "phone", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: "tablet", width: 1024, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: true },
];

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".json": "application/json", ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml" };

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

export function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

export function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try { return execFileSync("which", [name]).toString().trim(); } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (apt-get install chromium)");
}

// A profile with money to spend, in the save file's own format, made by the fuzz corpus' writer.
function profileWithMoney() {
  const script = "import sys; sys.path.insert(0, sys.argv[1]); import make_corpus as m; " +
    "sys.stdout.buffer.write(m.plain(dict(m.SAVE, UsingJoystick=True)))";
  return execFileSync("python3", ["-c", script, path.join(root, "tests/fuzz")]);
}

export class GamePage {
  constructor(page, cdp, viewport) {
    this.page = page;
    this.cdp = cdp;
    this.viewport = viewport;
    this.events = [];
    this.problems = [];
    page.on("console", (message) => {
      const text = message.text();
      if (!text.startsWith("{")) return;
      try {
        const event = JSON.parse(text);
        if (event.ev) this.events.push(event);
        if (event.ev === "error") this.problems.push(`trace error: ${event.what}`);
      } catch { /* not a trace line */ }
    });
    page.on("pageerror", (error) => this.problems.push(`page error: ${error.message}`));
  }

  mark() { return this.events.length; }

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

  async shot(name) {
    if (shots) await this.page.screenshot({ path: path.join(shots, `browser-${this.viewport.name}-${name}.png`) });
  }
}

export function check(condition, what) {
  if (!condition) throw new Error(what);
  console.log(`  ok: ${what}`);
}

async function playThrough(browser, base, viewport, seedProfile) {
  const page = await browser.newPage();
  await page.emulate({ viewport, userAgent: await browser.userAgent() });
  const game = new GamePage(page, await page.createCDPSession(), viewport);
  const url = `${base}/?seed=3&trace=console`;

  check((await game.open(url)).source === "none", "a fresh browser has no profile");
  await page.evaluate(async (bytes) => {
    Module.FS.writeFile("/data/HarrowduskSaveTest4.dat", new Uint8Array(bytes));
    await new Promise((resolve, reject) => Module.FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, [...seedProfile]);
  await game.reload();
  const seeded = await game.profile();
  check(seeded.PlayerMoney === 4200 && seeded.PlaySound === false, "a profile file in the browser's storage is loaded");
  await game.shot("menu");

  let since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(true, "tapping Play starts a run");

  // One finger on the joystick steering towards coins (they charge the ability), round in a circle
  // while there is none, and a second finger holding the ability button until the death.
  const centre = await game.pointOf("Canvas/JoystickControls/Joystick");
  const ability = { ...(await game.pointOf("Canvas/AbilityButton")), id: 2 };
  const radius = 60;
  const stickAt = (angle) => ({ x: centre.x + radius * Math.cos(angle), y: centre.y + radius * Math.sin(angle), id: 1 });
  since = game.mark();
  await game.touch("touchStart", [{ ...centre, id: 1 }]);
  await game.touch("touchMove", [stickAt(0)]);
  await game.touch("touchStart", [stickAt(0), ability]);
  await sleep(300);
  const knob = await game.point("Canvas/JoystickControls/Joystick/Knob");
  await game.shot("run");
  check(knob && knob.x > centre.x + 10, "the joystick's knob follows the first finger while the second is down");
  const end = Date.now() + EventTimeoutMs;
  for (let angle = 0; Date.now() < end && !game.events.slice(since).some((e) => e.ev === "death"); angle += 0.05) {
    const [player, coin] = [await game.point("Player"), await game.point("Coin")];
    const heading = player && coin ? Math.atan2(coin.y - player.y, coin.x - player.x) : angle;
    await game.touch("touchMove", [stickAt(heading), ability]);
    await sleep(50);
  }
  await game.touch("touchEnd", []);
  await game.waitFor("death", since, () => true, 1000);
  // The ability needs a coin's charge, which a run this short seldom gathers, so its start is only reported.
  const used = game.events.slice(since).some((e) => e.ev === "ability" && e.phase === "start");
  console.log(`  (the ability ${used ? "started" : "had no charge"} before the death)`);
  check(true, "the run ends in a death");
  await game.tapFor("Canvas/DeathButtons/Restart", "scene", (e) => e.index === 1);
  check(true, "Restart starts a new run");
  since = game.mark();
  await game.waitFor("death", since);
  await game.tapFor("Canvas/DeathButtons/Menu", "scene", (e) => e.index === 0);
  check(true, "Menu after the second death goes back to the menu");

  const before = await game.profile();
  await game.tap("Canvas/Main/Shop");
  await game.pointOf("Canvas/Shop/ShopButtons/Skins");
  await game.tap("Canvas/Shop/ShopButtons/Skins");
  const purchase = await game.tapFor("Canvas/Shop/ShopSkins/Content/Skin 1", "purchase");
  check(purchase.kind !== undefined && purchase.index === 1, `Skin 1 bought for ${purchase.price}`);
  // Back leaves the skins list, then the shop.
  for (let i = 0; i < 4 && !(await game.point("Canvas/Main/Options")); ++i) {
    if (await game.point("Canvas/Shop/Back")) await game.tap("Canvas/Shop/Back");
    await sleep(800);
  }
  await game.tap("Canvas/Main/Options");
  await game.pointOf("Canvas/Options/PlaySound");
  for (let attempt = 0; attempt < 4 && (await game.profile()).PlaySound !== true; ++attempt) {
    await game.tap("Canvas/Options/PlaySound");
    await sleep(500);
  }
  check((await game.profile()).PlaySound === true, "the sound toggle turns the sound on");
  since = game.mark();
  await game.tap("Canvas/Options/Back");
  // A cloud save is done at its commit; the page shows either line only once the browser's storage has it.
  const save = await game.waitFor("save", since);
  if (save.target === "cloud") await game.waitFor("commit", since, (e) => e.ok === true);
  check(true, `leaving the options saves (${save.target}), committed to the browser's storage`);

  await game.reload();
  const after = await game.profile();
  check(after.PlayerMoney === before.PlayerMoney - purchase.price, `the money after the purchase stays (${after.PlayerMoney})`);
  check(after.SkinsUnlocked[1] === true, "the bought skin is still owned after a reload");
  check(after.PlaySound === true, "the changed option is still set after a reload");

  // The phone's lifecycle: the page hidden mid-run pauses and saves; the browser's back is the back key.
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  await sleep(1000);
  since = game.mark();
  const other = await browser.newPage();
  await other.bringToFront();
  await game.waitFor("pause", since, () => true, 5000);
  const hiddenSave = await game.waitFor("save", since, () => true, 5000);
  if (hiddenSave.target === "cloud") await game.waitFor("commit", since, () => true, 5000);
  check(true, "hiding the page pauses the run and saves");
  await page.bringToFront();
  await other.close();
  since = game.mark();
  await page.evaluate(() => history.back());
  await game.waitFor("resume", since, () => true, 5000);
  check(true, "the browser's back resumes the paused run");
  since = game.mark();
  await page.evaluate(() => history.back());
  await game.waitFor("pause", since, () => true, 5000);
  check(true, "the browser's back pauses a running run, and the page stays");

  // Offline: the service worker kept the files at the first visit, so a reload with no network plays.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !(await caches.match("index.data", { ignoreSearch: true })); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  });
  await page.setOfflineMode(true);
  await game.reload();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(true, "with the network off, a reload starts and plays");

  // A second tab finds the stored files owned by the first and says so instead of starting.
  const second = await browser.newPage();
  await second.emulate({ viewport, userAgent: await browser.userAgent() });
  await second.goto(url);
  await second.waitForFunction(() => /another tab/.test(document.getElementById("status").textContent), { timeout: 20000 });
  await second.close();
  check(true, "a second tab says the game is open in another tab");
  check(game.problems.length === 0, "no error in the trace or on the page");
  await page.close();
}

async function main() {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`no page in ${site} (tools/web.sh --build-only)`);
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}`;
  const seedProfile = profileWithMoney();
  let failed = false;
  try {
    for (const viewport of viewports) {
      console.log(`${viewport.name} ${viewport.width}x${viewport.height} at density ${viewport.deviceScaleFactor}`);
      const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "hd-browser-"));
      const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"];
      if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
      const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: profileDir, args });
      try {
        let timer;
        const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error("timed out")), ViewportTimeoutMs); });
        await Promise.race([playThrough(browser, base, viewport, seedProfile), timeout]);
        clearTimeout(timer);
      } catch (error) {
        failed = true;
        console.log(`  FAILED: ${error.message}`);
      } finally {
        await browser.close();
        fs.rmSync(profileDir, { recursive: true, force: true });
      }
    }
  } finally {
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

// Also a module: the services' test drives the page with the same helpers.
if (import.meta.url === pathToFileURL(process.argv[1]).href) main().catch((error) => { console.error(error); process.exit(1); });

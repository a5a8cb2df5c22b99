// The browser build in the system's chromium, driven by touch at a phone's and a tablet's viewport:
// load (the canvas' pixel density), Play (full screen), the joystick and the ability button held by two
// fingers, a death, Restart, another death, Menu, a purchase in the shop, the browser's back out of the
// list and the shop, an option changed, reload: the profile and the option are still there; then the
// page hidden mid-run, the browser's back, the turn screen upright, and a reload with the site's server stopped.
// Usage: node tests/browser/play.mjs [SITE_DIR] (default build-web/site); SHOTS=DIR also writes screenshots.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { EventTimeoutMs, GamePage, MaxDrawnPixels, check, defaultSite, inOwnBrowser, phone, root, serve, sleep, tablet } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const shots = process.env.SHOTS ? path.resolve(process.env.SHOTS) : "";
const ViewportTimeoutMs = 300000;

// A profile with money to spend, in the save file's own format, made by the fuzz corpus' writer.
function profileWithMoney() {
  const script = "import sys; sys.path.insert(0, sys.argv[1]); import make_corpus as m; " +
    "sys.stdout.buffer.write(m.plain(dict(m.SAVE, UsingJoystick=True)))";
  return execFileSync("python3", ["-c", script, path.join(root, "tests/fuzz")]);
}

async function shot(game, name) {
  if (shots) await game.snap(path.join(shots, `browser-${game.viewport.name}-${name}.png`));
}

// The canvas holds the device's density up to the page's pixel budget, never less than one pixel a
// point, in the page's own shape: more would drop frames on a software WebGL, less would blur.
async function checkDensity(game, what) {
  const c = await game.canvas();
  const density = Math.max(1, Math.min(game.viewport.deviceScaleFactor, Math.sqrt(MaxDrawnPixels / (c.cssWidth * c.cssHeight))));
  const near = (pixels, points) => Math.abs(pixels - points * density) <= 1;
  check(near(c.width, c.cssWidth) && near(c.height, c.cssHeight),
    `${what}: the canvas has ${c.width}x${c.height} pixels for ${c.cssWidth}x${c.cssHeight} points (density ${density.toFixed(2)})`);
}

async function playThrough(browser, site, viewport, seedProfile) {
  const base = `http://127.0.0.1:${site.port}`;
  const game = await GamePage.open(browser, viewport);
  const page = game.page;
  const url = `${base}/?seed=3&trace=console&test-hooks=1`;

  check((await game.open(url)).source === "none", "a fresh browser has no profile");
  let since = game.mark();
  await game.store("HarrowduskSaveTest4.dat", seedProfile);
  await game.waitFor("load", since);
  const seeded = await game.profile();
  check(seeded.PlayerMoney === 4200 && seeded.PlaySound === false, "a profile file in the browser's storage is loaded");
  await checkDensity(game, "at load");
  await shot(game, "menu");

  since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(true, "tapping Play starts a run");
  // Where the browser allows it; headless chromium does, for a touch as for a click.
  check(await page.evaluate(() => document.fullscreenElement === document.documentElement), "the first tap takes the page to full screen");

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
  await shot(game, "run");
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
  // The browser's back is the back key: it closes the open list and the shop stays, then closes the shop.
  await page.evaluate(() => history.back());
  check(await game.gone("Canvas/Shop/ShopSkins/Content/Skin 1"), "the browser's back closes the open shop list");
  await game.pointOf("Canvas/Shop/ShopButtons/Skins");
  check(!(await game.point("Canvas/Main/Options")), "the shop stays open after the list closed");
  await page.evaluate(() => history.back());
  await game.pointOf("Canvas/Main/Options");
  check(!(await game.point("Canvas/Shop/ShopButtons/Skins")), "the browser's back again leaves the shop for the menu");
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
  const stores = await game.page.evaluate(() => ({
    cache: FS.analyzePath("/cache/sprite-atlas.cache").exists,
    inData: FS.analyzePath("/data/sprite-atlas.cache").exists,
  }));
  check(stores.cache && !stores.inData, "the sprites' cache came back from a store of its own, apart from the profile's");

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

  // Held upright, the page shows its turn screen and the run waits, out of reach of the back key too;
  // turned back, the run goes on.
  since = game.mark();
  await page.setViewport({ ...viewport, width: viewport.height, height: viewport.width });
  await page.waitForFunction(() => getComputedStyle(document.getElementById("turn")).display !== "none", { timeout: 5000 });
  await game.waitFor("pause", since, () => true, 5000);
  check(true, "upright, the turn screen shows and the run pauses");
  if (viewport.isMobile) await shot(game, "turn");
  await checkDensity(game, "upright");
  await page.evaluate(() => history.back());
  await sleep(500);
  check(!game.events.slice(since).some((e) => e.ev === "resume"), "the browser's back does not resume the run behind the turn screen");
  await page.setViewport(viewport);
  await game.waitFor("resume", since, () => true, 5000);
  check(await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display === "none"),
    "turned back, the turn screen goes and the run resumes");
  await checkDensity(game, "turned back");
  since = game.mark();
  await page.evaluate(() => history.back());
  await game.waitFor("pause", since, () => true, 5000);
  check(true, "the browser's back pauses a running run, and the page stays");

  // Offline: the service worker kept the files at the first visit, so a reload with the site's server
  // gone plays. The server stops for real: the browser's offline mode does not hold back the worker's
  // own fetches, and a connection kept open would still be answered.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const build = document.querySelector('meta[name="harrowdusk-build"]').content;
    for (let i = 0; i < 100 && !(await caches.has(`harrowdusk-${build}`) && navigator.serviceWorker.controller); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  });
  await site.stop();
  const asked = site.seen.length;
  await game.reload();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(site.seen.length === asked, "with the site's server stopped, a reload starts and plays from the kept copy");
  await site.start();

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
  const seedProfile = profileWithMoney();
  let failed = false;
  try {
    for (const viewport of [phone, tablet]) {
      console.log(`${viewport.name} ${viewport.width}x${viewport.height} at density ${viewport.deviceScaleFactor}`);
      if (!(await inOwnBrowser(ViewportTimeoutMs, (browser) => playThrough(browser, server, viewport, seedProfile)))) failed = true;
    }
  } finally {
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => { console.error(error); process.exit(1); });

// The page as a web app, in the system's chromium at a phone's viewport, each part in a browser of its
// own: the address's parameters, the icons and the test hooks; Escape, the browser's back and the tab's
// history; the tab closed on the death screen; the browser's storage refusing writes; two tabs without
// the lock API; the sound while hidden; and the service worker: never the services' answers, a server
// that never answers, and a new build.
// Usage: node tests/browser/page.mjs [SITE_DIR]   (default build-web/site; its page/ beside it);
// PARTS=address,worker runs only those parts.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, defaultSite, GamePage, inOwnBrowser, phone, root, sendFile, serve, sleep } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const PartTimeoutMs = 180000;
const Query = "seed=3&services=offline&trace=console&test-hooks=1";
// The worker's deadline for the network is 3 s, once for the page (what the deployment says comes from
// the kept copy at once); the kept copy then starts well within this.
const SilentServerStartMs = 6000;
// A frozen owner's lease runs out after 5 s.
const TakeOverMs = 20000;
const StorageRefused = /not keeping your progress/;

const buildOf = (page) => page.evaluate(() => document.querySelector('meta[name="harrowdusk-build"]')?.content);
const noticeOf = (page) => page.evaluate(() => {
  const notice = document.getElementById("notice");
  return notice && getComputedStyle(notice).display !== "none" ? notice.textContent : "";
});

// A run that ends at its first death: no finger on the field, the zombies come.
async function dieOnce(game) {
  const since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  return game.waitFor("death", since);
}

// Options, a toggle, Back: the save is done once the browser's storage has it.
async function toggleOption(game, toggle) {
  await game.tap("Canvas/Main/Options");
  await game.pointOf(`Canvas/Options/${toggle}`);
  const before = (await game.profile())[toggle];
  for (let attempt = 0; attempt < 4 && (await game.profile())[toggle] === before; ++attempt) {
    await game.tap(`Canvas/Options/${toggle}`);
    await sleep(300);
  }
  const since = game.mark();
  await game.tap("Canvas/Options/Back");
  await game.waitFor("save", since);
  return !before;
}

async function address(browser, base) {
  const game = await GamePage.open(browser, phone);
  const lines = [];
  game.page.on("console", (message) => lines.push(message.text()));
  await game.open(`${base}/?utm_source=x&fbclid=IwAR0x&seed=abc&services=javascript:alert(1)&trace=console&test-hooks=1`);
  check(true, "a shared link's parameters and bad values still give the menu");
  check(lines.some((line) => /utm_source/.test(line)) && lines.some((line) => /fbclid/.test(line)),
    "the parameters that are not the game's are named on the console");
  const notice = await noticeOf(game.page);
  check(/seed=abc/.test(notice) && /services=javascript:alert\(1\)/.test(notice), `the page says which values it left out: "${notice}"`);
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(await noticeOf(game.page) === "", "and plays with the defaults, the notice off the run");

  await game.page.close();
  const plain = await GamePage.open(browser, phone);
  await plain.open(`${base}/?seed=3&services=offline&trace=console`);
  const hooks = await plain.page.evaluate(() => ({
    profile: Module.ccall("hd_web_profile_json", "string", [], []),
    point: Module.ccall("hd_web_press_point", "number", ["string"], ["Canvas/Main/Play"]),
    crowd: Module.ccall("hd_web_crowd", "number", ["number"], [50]),
  }));
  check(hooks.profile === "" && hooks.point === 0 && hooks.crowd === 0, "without ?test-hooks=1 the test hooks reach nothing of the game");
}

// Each icon of the manifest drawn on a canvas: its corner's and its centre's opacity.
async function icons(browser, base) {
  const page = await browser.newPage();
  await page.goto(`${base}/icon.svg`);
  const found = await page.evaluate(async () => {
    const manifest = await (await fetch("manifest.webmanifest")).json();
    return Promise.all(manifest.icons.map(async (icon) => {
      if (icon.type !== "image/png") return { ...icon };
      const image = await createImageBitmap(await (await fetch(icon.src)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const alpha = (x, y) => context.getImageData(x, y, 1, 1).data[3];
      return { ...icon, corner: alpha(1, 1), centre: alpha(canvas.width >> 1, canvas.height >> 1) };
    }));
  });
  const purposes = (icon) => (icon.purpose || "any").split(/\s+/);
  check(found.every((icon) => !(purposes(icon).includes("any") && purposes(icon).includes("maskable"))), "no icon is declared for any use and maskable at once");
  const maskable = found.filter((icon) => purposes(icon).includes("maskable"));
  const any = found.filter((icon) => purposes(icon).includes("any") && icon.type === "image/png");
  check(maskable.length >= 2 && maskable.every((icon) => icon.corner === 255 && icon.centre === 255), "the maskable icons fill their square to the corners");
  check(any.length >= 2 && any.every((icon) => icon.corner === 0 && icon.centre === 255), "the icons for any use leave their corners clear");
  await page.close();
}

async function keysAndHistory(browser, base) {
  const game = await GamePage.open(browser, phone);
  const before = `${base}/icon.svg`;
  await game.page.goto(before);
  const url = `${base}/?${Query}`;
  await game.open(url);
  let since = game.mark();
  await game.page.keyboard.press("Escape");
  await sleep(1500);
  check(!game.events.slice(since).some((e) => e.ev === "quit") && game.page.url() === url, "Escape on the main menu neither quits nor leaves the site");
  await game.tap("Canvas/Main/Options");
  await game.pointOf("Canvas/Options/PlaySound");
  await game.page.keyboard.press("Escape");
  check(await game.gone("Canvas/Options/PlaySound") && await game.pointOf("Canvas/Main/Play"), "Escape in the options goes back to the main panel");
  since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  await game.page.keyboard.press("Escape");
  await game.waitFor("pause", since, () => true, 5000);
  check(true, "Escape in a run pauses it");
  await game.page.keyboard.press("Escape");
  await game.waitFor("resume", since, () => true, 5000);
  check(true, "and again resumes it");
  since = game.mark();
  await game.page.keyboard.press("Escape");
  await game.waitFor("pause", since, () => true, 5000);
  await game.tapFor("Canvas/DeathButtons/Menu", "scene", (e) => e.index === 0);

  // Another page in the same tab, and back: the game starts again on its own history entry.
  await game.page.goto(`${base}/manifest.webmanifest`);
  since = game.mark();
  await game.page.goBack();
  await game.waitFor("load", since);
  const played = (await game.profile()).PlayTimeSeconds;
  since = game.mark();
  await game.page.evaluate(() => history.back());
  await game.waitFor("quit", since);
  const end = Date.now() + 10000;
  while (game.page.url() !== before && Date.now() < end) await sleep(100);
  check(game.page.url() === before, "back after coming back to the game quits it on the main menu and leaves the site");
  await game.open(url);
  check((await game.profile()).PlayTimeSeconds > played, "the quit's save was stored before the page left");
}

async function closedOnDeath(browser, base) {
  const url = `${base}/?${Query}`;
  // The browser refuses lasting storage, as it may.
  const refusingPersist = async () => {
    const game = await GamePage.open(browser, phone);
    await game.page.evaluateOnNewDocument(() => {
      navigator.storage.persist = () => {
        window.hdAskedToPersist = true;
        return Promise.resolve(false);
      };
    });
    await game.open(url);
    return game;
  };
  const game = await refusingPersist();
  const death = await dieOnce(game);
  await game.page.close();
  const again = await refusingPersist();
  const profile = await again.profile();
  check(profile.PlayerMoney === death.money && Math.abs(profile.BestTime - death.best) < 1e-3 && death.best > 0,
    `the tab closed on the death screen and opened again keeps the money (${profile.PlayerMoney}) and the best time (${profile.BestTime} s)`);
  check(await again.page.evaluate(() => window.hdAskedToPersist === true) && (await noticeOf(again.page)) === "",
    "the page asks for lasting storage, and a refusal says nothing");
  await again.page.close();
}

async function storageRefused(browser, base) {
  const game = await GamePage.open(browser, phone);
  game.allow(/the browser's storage did not take the data folder/);
  await game.cdp.send("Storage.overrideQuotaForOrigin", { origin: base, quotaSize: 1 });
  await game.open(`${base}/?${Query}`);
  await toggleOption(game, "PlaySound");
  await game.page.waitForFunction(() => /not keeping your progress/.test(document.getElementById("notice").textContent), { timeout: 10000 });
  check(StorageRefused.test(await noticeOf(game.page)), "a write the browser's storage refuses is said on the menu");
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(true, "and the game plays on");
}

// Two tabs of a page without the lock API (as on plain http): one plays, the other waits and takes over.
async function twoTabs(browser, base) {
  const url = `${base}/?${Query}`;
  const tab = async () => {
    const game = await GamePage.open(browser, phone);
    await game.page.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
    return game;
  };
  const waiting = (game) => game.page.waitForFunction(() => /another tab/.test(document.getElementById("status").textContent), { timeout: 20000 });
  const first = await tab();
  await first.open(url);
  check(await first.page.evaluate(() => navigator.locks === undefined), "the lock API is gone from the page");
  const second = await tab();
  await second.page.goto(url);
  await waiting(second);
  check(!second.events.some((e) => e.ev === "load"), "a second tab waits for the first");
  await first.page.bringToFront();
  const sound = await toggleOption(first, "PlaySound");
  let since = second.mark();
  await first.page.close();
  await second.waitFor("load", since, () => true, TakeOverMs);
  check((await second.profile()).PlaySound === sound, "the first tab closed, the second takes over and reads what the first stored, without a reload");

  const third = await tab();
  await third.page.goto(url);
  await waiting(third);
  await second.cdp.send("Page.setWebLifecycleState", { state: "frozen" });
  since = third.mark();
  await third.waitFor("load", since, () => true, TakeOverMs);
  check(true, "a frozen owner's lease runs out and the waiting tab takes over");
  const music = await toggleOption(third, "PlayMusic");
  await second.cdp.send("Page.setWebLifecycleState", { state: "active" });
  await second.page.waitForFunction(() => /another tab/.test(document.getElementById("status").textContent), { timeout: 10000 });
  since = second.mark();
  await second.page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
  await sleep(1500);
  check(!second.events.slice(since).some((e) => e.ev === "save"), "the tab that was frozen stops and says so");
  await third.page.close();
  const fourth = await tab();
  await fourth.open(url);
  const profile = await fourth.profile();
  check(profile.PlayMusic === music && profile.PlaySound === sound, "the storage holds what the new owner wrote, not the frozen tab's");
}

async function soundWhileHidden(browser, base) {
  const game = await GamePage.open(browser, phone);
  await game.open(`${base}/?${Query}`);
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  const state = (wanted) => game.page.waitForFunction((s) => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === s,
    { timeout: 10000 }, wanted);
  await state("running");
  const other = await browser.newPage();
  await other.bringToFront();
  await state("suspended");
  check(true, "hidden, the page's sound stops");
  await game.page.bringToFront();
  await other.close();
  await state("running");
  check(true, "shown again, it plays on");
}

// The same build's page folder made anew from the linker's output with the script changed: a new build.
function newBuild(work) {
  const page = path.join(work, "page");
  fs.cpSync(path.join(site, "../page"), page, { recursive: true });
  fs.appendFileSync(path.join(page, "index.js"), "\n// another build\n");
  const icons = fs.readdirSync(site).filter((name) => name.endsWith(".png")).join(",");
  const next = path.join(work, "site");
  execFileSync("cmake", [`-DPAGE=${page}`, `-DSITE=${next}`, `-DWEB=${path.join(root, "src/app/web")}`,
    `-DICON=${path.join(site, "icon.svg")}`, `-DICONS=${icons}`, "-P", path.join(root, "src/app/web/site.cmake")], { stdio: "ignore" });
  const built = fs.readFileSync(path.join(next, "index.html"), "utf8");
  return { folder: next, version: /name="harrowdusk-build" content="([^"]+)"/.exec(built)[1] };
}

async function worker(browser, server) {
  const base = `http://127.0.0.1:${server.port}`;
  let probes = 0;
  server.route = (request, response) => {
    if (!request.url.startsWith("/v1/")) return false;
    response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ n: ++probes }));
    return true;
  };
  const game = await GamePage.open(browser, phone);
  await game.open(`${base}/?${Query}`);
  const first = await buildOf(game.page);
  check(/^[0-9a-f]{12}$/.test(first || ""), `the page carries its build (${first})`);
  await game.page.waitForFunction(async (build) => navigator.serviceWorker.controller && (await caches.has(`harrowdusk-${build}`)),
    { timeout: 30000, polling: 200 }, first);

  const asked = await game.page.evaluate(async () => {
    const ask = async () => (await (await fetch("v1/probe")).json()).n;
    return { one: await ask(), two: await ask(), kept: Boolean(await caches.match("v1/probe", { ignoreSearch: true })) };
  });
  check(asked.one !== asked.two && !asked.kept, "the worker keeps no answer of the services' /v1/");
  await server.stop();
  const offline = await game.page.evaluate(() => fetch("v1/probe").then(() => "answered", () => "failed"));
  await server.start();
  check(offline === "failed", "and replays none with the server gone");

  server.hold = true;
  let since = game.mark();
  const started = Date.now();
  await game.page.reload({ waitUntil: "domcontentloaded", timeout: SilentServerStartMs * 2 });
  await game.waitFor("load", since, () => true, SilentServerStartMs);
  const took = Date.now() - started;
  check(took < SilentServerStartMs, `a server that never answers: the kept copy starts after the worker's deadline (${took} ms to the menu)`);
  server.hold = false;
  const late = "<!-- answered late -->";
  for (const { name, response } of server.held.splice(0)) {
    const page = name === "/" || name.endsWith("/index.html");
    sendFile(server.folder, name, response, page ? (bytes) => bytes.toString().replace("</body>", `${late}\n</body>`) : null);
  }
  await game.page.waitForFunction(async (build, mark) => {
    const kept = await (await caches.open(`harrowdusk-${build}`)).match("index.html");
    return kept && (await kept.text()).includes(mark);
  }, { timeout: 10000, polling: 200 }, first, late);
  check(true, "its late answer is kept for the next start");

  const work = fs.mkdtempSync(path.join(os.tmpdir(), "hd-build-"));
  try {
    const next = newBuild(work);
    server.folder = next.folder;
    server.seen = [];
    since = game.mark();
    await game.page.reload();
    await game.waitFor("load", since);
    const names = server.seen.filter((name) => /\/index\.[0-9a-f]+\.(js|wasm|data)$/.test(name));
    const own = fs.readdirSync(next.folder);
    check(await buildOf(game.page) === next.version && names.length > 0 && names.every((name) => own.includes(name.slice(1))),
      `the first visit after a new build is served runs it (${next.version}), with none of the old build's files`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

const parts = [address, icons, keysAndHistory, closedOnDeath, storageRefused, twoTabs, soundWhileHidden, worker];
const chosen = process.env.PARTS ? process.env.PARTS.split(",") : parts.map((part) => part.name);

async function main() {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`no page in ${site} (tools/web.sh --build-only)`);
  let failed = false;
  for (const part of parts.filter((p) => chosen.includes(p.name))) {
    const server = await serve(site);
    console.log(part.name);
    const argument = part === worker ? server : `http://127.0.0.1:${server.port}`;
    if (!(await inOwnBrowser(PartTimeoutMs, (browser) => part(browser, argument)))) failed = true;
    await server.stop();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => { console.error(error); process.exit(1); });

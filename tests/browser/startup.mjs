// Start-up figures of the browser build in the system's chromium, at a phone's and a tablet's viewport:
// navigation to the first drawn frame and to the menu (the trace's `load`) on a first visit (a fresh
// browser profile: the sprites are rasterised) and on the visit after it (the sprites' atlas read from
// the page's cache store), with when the page's files arrived and the game's main began, the bytes
// that came over the network (the page's and its service worker's) and the page's longest tasks.
// ROUNDS=N rounds (default 3), each in a browser of its own.
// Usage: node tests/browser/startup.mjs [SITE_DIR | https://ORIGIN SPKI_HASH]
//   (default build-web/site, served plainly on loopback; an origin is the deployment, e.g. tools/serve.sh)
//   THROTTLE=1 slows the CPU 4x (Chromium's throttling) behind a 9 Mbit/s link with 60 ms of latency.
import path from "node:path";
import { closeBrowser, defaultSite, GamePage, launchBrowser, phone, serve, sleep, tablet } from "./browser.mjs";

const target = process.argv[2] || defaultSite;
const spki = process.argv[3];
const rounds = Math.max(1, Number(process.env.ROUNDS || 3));
const throttled = process.env.THROTTLE === "1";
const CacheStoredTimeoutMs = 30000;
// After the menu: the tasks of the first frames and of the service worker's install are counted too.
const SettleMs = 3000;
const Throttling = {
  cpu: { rate: 4 },
  network: { offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 },
};

// From before the page's own script: when the menu's `load` trace line came, and every long task.
function watchStart() {
  window.hdStart = { menu: 0, tasks: [] };
  const log = console.log;
  console.log = function (...args) {
    if (!window.hdStart.menu && typeof args[0] === "string" && args[0].includes('"ev":"load"')) window.hdStart.menu = performance.now();
    return log.apply(this, args);
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.hdStart.tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
}

// Times since navigation: the page's files in, the game's main started, the first frame drawn after it.
function visitTimes() {
  return new Promise((resolve) => {
    // The build names the module and the data after their content: index.<hash>.wasm.
    const arrived = (ext) => {
      const entry = performance.getEntriesByType("resource").find((e) => new RegExp(`/index\\.[0-9a-f]+\\.${ext}$`).test(e.name));
      return entry ? entry.responseEnd : NaN;
    };
    let mainAt = 0;
    const wait = () => {
      if (Module.calledRun && !mainAt) mainAt = performance.now();
      if (Module.calledRun && Module.canvas.width > 300 && window.hdStart.menu) {
        requestAnimationFrame(() => resolve({ wasm: arrived("wasm"), data: arrived("data"), main: mainAt, frame: performance.now(),
          menu: window.hdStart.menu }));
      } else {
        setTimeout(wait, 2);
      }
    };
    wait();
  });
}

// Whether the page's cache store holds the sprites' atlas (IndexedDB, as the game's file system keeps it).
function cacheStored() {
  return new Promise((resolve) => {
    const open = indexedDB.open("/cache");
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return resolve(false);
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/cache/sprite-atlas.cache");
      get.onsuccess = () => resolve(Boolean(get.result));
      get.onerror = () => resolve(false);
    };
  });
}

async function waitForCache(page) {
  const end = Date.now() + CacheStoredTimeoutMs;
  while (Date.now() < end) {
    if (await page.evaluate(cacheStored)) return;
    await sleep(100);
  }
  throw new Error("the sprites' cache was not stored");
}

function range(values, unit = "ms", scale = 1) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => (v / scale).toFixed(scale === 1 ? 0 : 2);
  return `${f(sorted[0])} to ${f(sorted[sorted.length - 1])} ${unit} (median ${f(sorted[Math.floor(sorted.length / 2)])})`;
}

// Bytes over the network for a CDP session's requests, from the time it is counted.
function countBytes(cdp) {
  const counter = { bytes: 0 };
  cdp.on("Network.loadingFinished", (e) => { counter.bytes += e.encodedDataLength; });
  return cdp.send("Network.enable").then(() => counter);
}

// The page's service worker, once it runs: its own fetches (the kept copy) count too.
function workerBytes(browser) {
  const counter = { bytes: 0 };
  browser.on("targetcreated", async (t) => {
    if (t.type() !== "service_worker") return;
    const cdp = await t.createCDPSession();
    cdp.on("Network.loadingFinished", (e) => { counter.bytes += e.encodedDataLength; });
    await cdp.send("Network.enable").catch(() => {});
    if (throttled) await cdp.send("Network.emulateNetworkConditions", Throttling.network).catch(() => {});
  });
  return counter;
}

async function visit(game, url) {
  const page = await countBytes(game.cdp);
  await game.page.goto(url);
  const times = await game.page.evaluate(visitTimes);
  await sleep(SettleMs);
  const tasks = await game.page.evaluate(() => window.hdStart.tasks);
  return { ...times, bytes: page.bytes, longest: Math.max(0, ...tasks.map((t) => t.duration)), tasks: tasks.length };
}

const server = target.startsWith("https://") ? null : await serve(path.resolve(target));
const origin = server ? `http://127.0.0.1:${server.address().port}` : target.replace(/\/$/, "");
const url = `${origin}/?seed=3&services=offline&trace=console`;
console.log(`start-up of ${origin}${throttled ? ", the CPU slowed 4x, 9 Mbit/s with 60 ms latency" : ""}`);
try {
  for (const viewport of [phone, tablet]) {
    const visits = [[], []];
    for (let round = 0; round < rounds; ++round) {
      const browser = await launchBrowser(undefined, spki ? [`--ignore-certificate-errors-spki-list=${spki}`] : []);
      try {
        const worker = workerBytes(browser);
        const game = await GamePage.open(browser, viewport);
        await game.page.evaluateOnNewDocument(watchStart);
        if (throttled) {
          await game.cdp.send("Emulation.setCPUThrottlingRate", Throttling.cpu);
          await game.cdp.send("Network.enable");
          await game.cdp.send("Network.emulateNetworkConditions", Throttling.network);
        }
        for (const times of visits) {
          const before = worker.bytes;
          const result = await visit(game, url);
          times.push({ ...result, bytes: result.bytes + worker.bytes - before });
          if (times === visits[0]) await waitForCache(game.page);
        }
      } finally {
        await closeBrowser(browser);
      }
    }
    console.log(`${viewport.name} ${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}, ${rounds} rounds:`);
    visits.forEach((times, i) => {
      console.log(`  ${i ? "second" : "first"} visit: first frame ${range(times.map((v) => v.frame))}, menu ${range(times.map((v) => v.menu))}; ` +
        `files in ${range(times.map((v) => Math.max(v.wasm, v.data)))}, main ${range(times.map((v) => v.main))}; ` +
        `${range(times.map((v) => v.bytes), "MB", 1e6)} over the network; longest task ${range(times.map((v) => v.longest))}`);
    });
  }
} finally {
  if (server) server.close();
}

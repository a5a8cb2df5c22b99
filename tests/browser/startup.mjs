// Start-up figures of the browser build in the system's chromium, at a phone's and a tablet's viewport:
// navigation to the first drawn frame on a first visit (a fresh browser profile: the sprites are
// rasterised) and on the visit after it (the sprites' atlas read from the page's cache store), with
// when the page's files arrived and when the game's main began. ROUNDS=N rounds (default 3), each in a
// browser of its own. Usage: node tests/browser/startup.mjs [SITE_DIR] (default build-web/site)
import path from "node:path";
import { closeBrowser, defaultSite, GamePage, launchBrowser, phone, serve, sleep, tablet } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const rounds = Math.max(1, Number(process.env.ROUNDS || 3));
const CacheStoredTimeoutMs = 30000;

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
      if (Module.calledRun && Module.canvas.width > 300) {
        requestAnimationFrame(() => resolve({ wasm: arrived("wasm"), data: arrived("data"), main: mainAt, frame: performance.now() }));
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

function range(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[0].toFixed(0)} to ${sorted[sorted.length - 1].toFixed(0)} ms (median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)})`;
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/?seed=3&services=offline`;
try {
  for (const viewport of [phone, tablet]) {
    const visits = [[], []];
    for (let round = 0; round < rounds; ++round) {
      const browser = await launchBrowser();
      try {
        const game = await GamePage.open(browser, viewport);
        for (const visit of visits) {
          await game.page.goto(url);
          visit.push(await game.page.evaluate(visitTimes));
          if (visit === visits[0]) await waitForCache(game.page);
        }
      } finally {
        await closeBrowser(browser);
      }
    }
    console.log(`${viewport.name} ${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}, ${rounds} rounds:`);
    visits.forEach((visit, i) => {
      console.log(`  ${i ? "second" : "first"} visit: first frame ${range(visit.map((v) => v.frame))}; ` +
        `files in ${range(visit.map((v) => Math.max(v.wasm, v.data)))}, main ${range(visit.map((v) => v.main))}`);
    });
  }
} finally {
  server.close();
}

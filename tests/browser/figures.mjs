// Figures of the browser build in the system's chromium: the page's load to its first drawn frame, and
// the game's own frame work times over a minute of autoplay (its `stats` line), at a phone's and a
// tablet's viewport. Usage: node tests/browser/figures.mjs [SITE_DIR] (default build-web/site)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || path.join(here, "../../build-web/site"));
const StatsTimeoutMs = 120000;
const viewports = [
  { name: "phone", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: "tablet", width: 1024, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: true },
];
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

const server = http.createServer((request, response) => {
  const file = path.join(site, new URL(request.url, "http://localhost").pathname.replace(/\/$/, "/index.html"));
  if (!file.startsWith(site) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}`;
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

for (const viewport of viewports) {
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "hd-figures-"));
  const browser = await puppeteer.launch({ executablePath: execFileSync("which", ["chromium"]).toString().trim(),
    headless: true, userDataDir: profileDir, args });
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport, userAgent: await browser.userAgent() });
    let stats = null;
    page.on("console", (m) => {
      try { const e = JSON.parse(m.text()); if (e.ev === "stats" && !stats) stats = e; } catch { /* not a trace line */ }
    });
    await page.goto(`${base}/?seed=3&autoplay=1&trace=console&services=offline`);
    // The first frame the game draws comes after its first Step; the canvas has its size by then.
    const firstFrameMs = await page.evaluate(() => new Promise((resolve) => {
      const wait = () => (Module.calledRun && Module.canvas.width > 300 ? requestAnimationFrame(() => resolve(performance.now())) : setTimeout(wait, 5));
      wait();
    }));
    const end = Date.now() + StatsTimeoutMs;
    while (!stats && Date.now() < end) await new Promise((r) => setTimeout(r, 200));
    // The browser's frame intervals over ten seconds of the same run.
    const intervals = await page.evaluate(() => new Promise((resolve) => {
      const gaps = [];
      let last = performance.now();
      const end = last + 10000;
      const tick = (now) => { gaps.push(now - last); last = now; if (now < end) requestAnimationFrame(tick); else resolve(gaps.sort((a, b) => a - b)); };
      requestAnimationFrame(tick);
    }));
    const at = (share) => intervals[Math.floor(share * (intervals.length - 1))].toFixed(1);
    console.log(`  frame interval p50 ${at(0.5)} ms, p99 ${at(0.99)} ms over 10 s (${intervals.length} frames)`);
    console.log(`${viewport.name} ${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}: first frame ${firstFrameMs.toFixed(0)} ms after navigation; ` +
      (stats ? `frame work p50 ${stats.frame_ms_p50} ms, p90 ${stats.frame_ms_p90} ms, p99 ${stats.frame_ms_p99} ms over the first game minute` : "no stats line"));
  } finally {
    await browser.close();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
}
server.close();

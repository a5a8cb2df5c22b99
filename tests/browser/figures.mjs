// Figures of the browser build in the system's chromium, at a phone's and a tablet's viewport: the page's
// load to its first drawn frame, the game's own frame work times over a minute of autoplay (its `stats`
// line), then ten seconds of the same run frame by frame: the browser's frame interval, the WebGL draw
// calls of each frame (counted by wrapping the context's draw functions) and the zombies in view; then
// a run of its own (the built-in player would resume it) paused by the browser's back and filled with
// ever more zombies in view, a few seconds each: the drawing's cost of a crowd, the logic standing still.
// Usage: node tests/browser/figures.mjs [SITE_DIR] (default build-web/site); MINUTES=N takes the ten
// seconds after N minutes of game clock (default 1, the first stats line).
import path from "node:path";
import { closeBrowser, defaultSite, GamePage, launchBrowser, phone, serve, sleep, tablet } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const StatsTimeoutMs = 120000;
const WindowMs = 10000;
const CrowdMs = 3000;
const Crowds = [100, 250, 500, 1000, 2000, 4000];
const minutes = Math.max(1, Number(process.env.MINUTES || 1));

// Every draw call of every WebGL context of the page, from before the page's own script runs.
function countDrawCalls() {
  window.hdDrawCalls = 0;
  for (const context of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!context) continue;
    for (const name of ["drawElements", "drawArrays"]) {
      const draw = context.prototype[name];
      context.prototype[name] = function (...args) { ++window.hdDrawCalls; return draw.apply(this, args); };
    }
  }
}

// Each animation frame for `ms`: its interval, the draw calls since the last one, the zombies in view.
function sampleFrames(ms) {
  return new Promise((resolve) => {
    const frames = [];
    let last = performance.now(), calls = window.hdDrawCalls;
    const end = last + ms;
    const tick = (now) => {
      frames.push({ interval: now - last, calls: window.hdDrawCalls - calls, zombies: Module.ccall("hd_web_zombies_in_view", "number", [], []) });
      last = now;
      calls = window.hdDrawCalls;
      if (now < end) requestAnimationFrame(tick); else resolve(frames);
    };
    requestAnimationFrame(tick);
  });
}

function at(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(share * (sorted.length - 1))];
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  for (const viewport of [phone, tablet]) {
    const browser = await launchBrowser();
    try {
      const game = await GamePage.open(browser, viewport);
      await game.page.evaluateOnNewDocument(countDrawCalls);
      await game.page.goto(`${base}/?seed=3&autoplay=1&trace=console&test-hooks=1&services=offline`);
      // The first frame the game draws comes after its first Step; the canvas has its size by then.
      const firstFrameMs = await game.page.evaluate(() => new Promise((resolve) => {
        const wait = () => (Module.calledRun && Module.canvas.width > 300 ? requestAnimationFrame(() => resolve(performance.now())) : setTimeout(wait, 5));
        wait();
      }));
      const stats = await game.waitFor("stats", 0, () => true, StatsTimeoutMs).catch(() => null);
      const canvas = await game.canvas();
      if (minutes > 1) await game.waitFor("stats", 0, (e) => e.t >= minutes * 60, minutes * StatsTimeoutMs);
      const frames = await game.page.evaluate(sampleFrames, WindowMs);
      const intervals = frames.map((f) => f.interval), calls = frames.map((f) => f.calls), zombies = frames.map((f) => f.zombies);
      const smooth = frames.filter((f) => f.interval < 17.5).map((f) => f.zombies);
      console.log(`${viewport.name} ${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}, canvas ${canvas.width}x${canvas.height}: ` +
        `first frame ${firstFrameMs.toFixed(0)} ms after navigation; ` +
        (stats ? `frame work p50 ${stats.frame_ms_p50} ms, p90 ${stats.frame_ms_p90} ms, p99 ${stats.frame_ms_p99} ms over the first game minute` : "no stats line"));
      console.log(`  frame interval p50 ${at(intervals, 0.5).toFixed(1)} ms, p99 ${at(intervals, 0.99).toFixed(1)} ms over ${WindowMs / 1000} s (${frames.length} frames)` +
        ` after ${minutes} min of game clock`);
      console.log(`  WebGL draw calls a frame p50 ${at(calls, 0.5)}, max ${Math.max(...calls)}; zombies in view p50 ${at(zombies, 0.5)}, ` +
        `max ${Math.max(...zombies)}, max in a frame under 17.5 ms ${smooth.length ? Math.max(...smooth) : "none"}`);
      await game.open(`${base}/?seed=3&trace=console&test-hooks=1&services=offline`);
      await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
      const since = game.mark();
      await game.page.evaluate(() => history.back());
      await game.waitFor("pause", since, () => true, 5000);
      for (const count of Crowds) {
        await game.page.evaluate((n) => Module.ccall("hd_web_crowd", "number", ["number"], [n]), count);
        await sleep(1000);
        const crowd = await game.page.evaluate(sampleFrames, CrowdMs);
        console.log(`  paused, ${at(crowd.map((f) => f.zombies), 0.5)} zombies in view: frame interval p50 ${at(crowd.map((f) => f.interval), 0.5).toFixed(1)} ms, ` +
          `p99 ${at(crowd.map((f) => f.interval), 0.99).toFixed(1)} ms, WebGL draw calls p50 ${at(crowd.map((f) => f.calls), 0.5)}`);
      }
    } finally {
      await closeBrowser(browser);
    }
  }
} finally {
  server.close();
}

// The browser build against the real game-services server on a throw-away PostgreSQL, over the page's
// fetch: the first sign-in keeps its token in the browser's storage, a death's score and save reach the
// server, a reload signs in again as the same player; a server that never answers holds up no frame;
// with the server stopped the game plays on its local file, which the next sign-in sends up.
// Usage: node tests/browser/services.mjs [SITE_DIR] [SERVICES_BINARY]
//   (defaults build-web/site and build/server/harrowdusk-services; HD_SERVICES_BINARY also names it)
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { GamePage, check, closeBrowser, launchBrowser, serve } from "./browser.mjs";
import { Database, ServicesServer, freePort } from "./stack.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
const servicesBinary = path.resolve(process.argv[3] || process.env.HD_SERVICES_BINARY ||
  path.join(root, "build/server/harrowdusk-services"));
const TestTimeoutMs = 300000;
const Board = "leaderboard_survival_times";
const SaveName = "HarrowduskSaveTest4";
const viewport = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Headless chromium draws up to 60 Hz, slower on a loaded machine; a page that waited on a request would
// draw none until the request's deadline.
const SilentWindowMs = 2000;
const MinFramesInWindow = 5;

// Takes connections and never answers them, as a server that hangs.
function silentServer() {
  const sockets = new Set();
  const server = net.createServer((socket) => { sockets.add(socket); socket.on("close", () => sockets.delete(socket)); });
  server.closeAll = () => { for (const socket of sockets) socket.destroy(); server.close(); };
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// While the server is stopped its requests' failures and the cloud save's fallback are logged as errors;
// any other error still counts.
const OfflineLine = /^trace error: (services: .*no answer from the server|cloud save failed)/;
function tolerateLines(game, when, pattern) {
  const problems = game.problems;
  const push = problems.push.bind(problems);
  problems.push = (...lines) => push(...lines.filter((line) => !(when() && pattern.test(line))));
}

async function framesWithin(page, ms) {
  return page.evaluate((window) => new Promise((resolve) => {
    let frames = 0;
    const end = performance.now() + window;
    const count = () => { ++frames; if (performance.now() < end) requestAnimationFrame(count); else resolve(frames); };
    requestAnimationFrame(count);
  }), ms);
}

async function newGame(context) {
  const page = await context.newPage();
  await page.emulate({ viewport, userAgent: await context.browser().userAgent() });
  return new GamePage(page, await page.createCDPSession(), { name: "services", ...viewport });
}

async function readToken(game) {
  return game.page.evaluate(() => {
    try { return Module.FS.readFile("/data/services-token", { encoding: "utf8" }).trim(); } catch { return ""; }
  });
}

// A fresh page in a context of its own, against a server of the test's own that is closed after;
// the trace's error lines that the box is there to cause are not the page's faults.
async function againstBox(browser, base, box, play, caused = null) {
  const context = await browser.createBrowserContext();
  try {
    const game = await newGame(context);
    if (caused) tolerateLines(game, () => true, caused);
    const since = game.mark();
    await game.page.goto(`${base}/?seed=3&trace=console&test-hooks=1&services=http://127.0.0.1:${box.address().port}`);
    await play(game, since);
  } finally {
    await context.close();
    box.closeAll();
  }
}

async function neverBlocked(browser, base) {
  await againstBox(browser, base, await silentServer(), async (game, since) => {
    await game.waitFor("scene", since);
    const frames = await framesWithin(game.page, SilentWindowMs);
    check(!game.events.some((e) => e.ev === "signin") && frames >= MinFramesInWindow,
      `the page draws ${frames} frames in ${SilentWindowMs} ms while its sign-in waits on a server that never answers`);
  });
}

// Answers every request with far more than the game takes (the server's own body limit), sent
// as a stream with no stated length, so that only reading it can find it too long.
const AnswerCap = 91477;
function floodingServer() {
  const server = http.createServer((request, response) => {
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
    if (request.method === "OPTIONS") return response.writeHead(204).end();
    response.writeHead(201, { "Content-Type": "application/json" });
    response.write(`{"player": 2, "token": "${"d".repeat(64)}"}`);
    response.end(" ".repeat(4 * AnswerCap));
  });
  server.closeAll = () => { server.closeAllConnections(); server.close(); };
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function floodRefused(browser, base) {
  await againstBox(browser, base, await floodingServer(), async (game, since) => {
    await game.waitFor("load", since);
    const refused = game.events.some((e) => e.ev === "error" && String(e.what).includes(`longer than ${AnswerCap} bytes`));
    const signedIn = game.events.some((e) => e.ev === "signin" && e.ok === true);
    check(refused && !signedIn && (await readToken(game)) === "",
      "an answer past the cap fails the sign-in with an error event, and no token is kept from it");
  }, new RegExp(`^trace error: services: .*longer than ${AnswerCap} bytes`));
}

async function playAgainstServer(browser, base, server) {
  const game = await newGame(browser.defaultBrowserContext());
  let stopped = false;
  tolerateLines(game, () => stopped, OfflineLine);
  const url = `${base}/?seed=3&trace=console&test-hooks=1&services=${server.url}`;

  let since = game.mark();
  await game.page.goto(url);
  await game.waitFor("signin", since, (e) => e.ok === true);
  await game.waitFor("load", since);
  const token = await readToken(game);
  check(/^[0-9a-f]{64}$/.test(token), "the first sign-in keeps the player's token in the data folder");

  since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  const death = await game.waitFor("death", since);
  const score = await game.waitFor("score", since);
  since = game.mark();
  await game.tapFor("Canvas/DeathButtons/Leaderboards", "board");
  // The screen shows the board it last read at once, and again when the server's answer comes.
  const board = await game.waitFor("board", since, (e) => e.scores.length > 0);
  check(board.scores.includes(score.score) && board.rank === 1, `the board from the server shows the score ${score.score} at rank 1`);
  await game.tap("Services/Close");
  since = game.mark();
  await game.tapFor("Canvas/DeathButtons/Menu", "scene", (e) => e.index === 0);
  await game.waitFor("save", since, (e) => e.target === "cloud");
  await game.waitFor("commit", since, (e) => e.ok === true);
  check(true, `after a death (${death.survival} s) Menu saves, committed to the server`);

  const mine = await server.ask(`/v1/boards/${Board}`, token);
  check(mine.status === 200 && mine.body.mine && mine.body.mine.score === score.score, "the server holds the player's score");
  const save = await server.ask(`/v1/saves/${SaveName}`, token);
  check(save.status === 200 && save.body.version >= 1 && save.body.played_seconds > 0,
    `the server holds the saved game (version ${save.body.version}, ${save.body.played_seconds} s played)`);

  since = game.mark();
  await game.page.reload();
  await game.waitFor("signin", since, (e) => e.ok === true);
  await game.waitFor("load", since);
  check((await readToken(game)) === token, "after a reload the stored token signs in as the same player");
  const again = await server.ask(`/v1/boards/${Board}`, token);
  check(again.body.top.length === 1 && again.body.mine && again.body.mine.score === score.score, "and no second player was made");
  check(game.problems.length === 0, "no error in the trace or on the page while the server is up");

  // The server stopped: the run goes on and its save lands in the local file; a reload plays on it.
  await server.stop();
  stopped = true;
  since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  const offlineDeath = await game.waitFor("death", since);
  // From the death on: the reload's own background save may still have gone up as the server stopped.
  since = game.mark();
  await game.tapFor("Canvas/DeathButtons/Menu", "scene", (e) => e.index === 0);
  await game.waitFor("commit", since, (e) => e.ok === false);
  check(!game.events.slice(since).some((e) => e.ev === "commit" && e.ok === true),
    `with the server stopped a run plays to its death (${offlineDeath.survival} s) and saves to the local file`);
  since = game.mark();
  await game.page.reload();
  const signin = await game.waitFor("signin", since);
  const load = await game.waitFor("load", since);
  const profile = await game.profile();
  check(signin.ok === false && load.source === "file" && Math.abs(profile.BestTime - Math.max(death.best, offlineDeath.best)) < 1e-3,
    "a reload with the server stopped signs in offline and keeps the best time from the local file");
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  check(true, "and plays on");

  // The server back: the next sign-in finds the local file played longer and sends it up.
  await server.start();
  stopped = false;
  since = game.mark();
  await game.page.reload();
  await game.waitFor("signin", since, (e) => e.ok === true);
  const back = await game.waitFor("load", since);
  await game.waitFor("commit", since, (e) => e.ok === true);
  const standing = await server.ask(`/v1/saves/${SaveName}`, token);
  const stored = await server.ask(`/v1/saves/${SaveName}/data`, token);
  const record = JSON.parse(Buffer.from(stored.body.data, "base64").toString("utf8"));
  check(back.source === "file" && standing.body.version > save.body.version &&
    standing.body.played_seconds > save.body.played_seconds + offlineDeath.survival &&
    record.PlayTimeSeconds >= profile.PlayTimeSeconds,
    `with the server back the next sign-in sends up the local file's profile, offline run included ` +
    `(version ${standing.body.version}, ${standing.body.played_seconds} s played)`);
  check(game.problems.length === 0, "no other error in the trace or on the page");
  await game.page.close();
}

// Stopped by a signal or a closed output, the test still stops what it started.
function stopOnExit(server, database, profileDir) {
  const stopNow = () => {
    if (server.process && server.process.exitCode === null) server.process.kill("SIGKILL");
    database.stop();
    fs.rmSync(profileDir, { recursive: true, force: true });
    process.exit(1);
  };
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, stopNow);
  process.stdout.on("error", stopNow);
}

async function main() {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`no page in ${site} (tools/web.sh --build-only)`);
  const database = new Database();
  const server = new ServicesServer(database, await freePort(), servicesBinary);
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "hd-browser-services-"));
  stopOnExit(server, database, profileDir);
  let siteServer, browser;
  let failed = false;
  try {
    await server.start();
    siteServer = await serve(site);
    const base = `http://127.0.0.1:${siteServer.address().port}`;
    browser = await launchBrowser(profileDir);
    console.log(`services at ${server.url}, the page at ${base}`);
    let timer;
    const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error("timed out")), TestTimeoutMs); });
    await Promise.race([(async () => {
      await neverBlocked(browser, base);
      await floodRefused(browser, base);
      await playAgainstServer(browser, base, server);
    })(), timeout]);
    clearTimeout(timer);
  } catch (error) {
    failed = true;
    console.log(`  FAILED: ${error.message}`);
    if (server.log) console.log(`  the server's log (its requests):\n${server.log.slice(-3000)}`);
  } finally {
    if (browser) await closeBrowser(browser);
    else fs.rmSync(profileDir, { recursive: true, force: true });
    if (siteServer) siteServer.close();
    await server.stop();
    database.stop();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => { console.error(`services test: ${error.message}`); process.exit(1); });

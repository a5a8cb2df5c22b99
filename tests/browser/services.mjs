// The browser build as a player meets it on the deployment (deploy/): Debian's nginx over https (its
// certificate trusted in this chromium alone) in front of the real game-services server on a throw-away
// PostgreSQL. With no services named in the address the page plays on its own origin's, through its
// fetch: the first sign-in keeps its token in the browser's storage, a death's score and save reach the
// server, the service worker keeps the page and controls it, a reload signs in again as the same player;
// a server that never answers holds up no frame, nor does one that floods; with the server stopped
// behind nginx the game plays on its local file, which the next sign-in sends up. Then Lighthouse
// audits the deployed page at a phone's landscape viewport and its scores are printed (never a gate).
// Usage: node tests/browser/services.mjs [SITE_DIR] [SERVICES_BINARY]   (LIGHTHOUSE=0 skips the audit)
//   (defaults build-web/site and build/server/harrowdusk-services; HD_SERVICES_BINARY also names it)
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { GamePage, check, closeBrowser, defaultSite, launchBrowser, sleep } from "./browser.mjs";
import { audit, describe } from "./lighthouse.mjs";
import { defaultServicesBinary, runOnDeployment } from "./stack.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const servicesBinary = path.resolve(process.argv[3] || defaultServicesBinary);
const TestTimeoutMs = 300000;
const WorkerTimeoutMs = 30000;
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

// While the server is stopped nginx answers its requests as busy, and the cloud save's fallback is logged
// as an error; any other error still counts.
const OfflineLine = /^trace error: (services: .*(503|no answer from the server)|cloud save failed)/;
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

// Whether the service worker controls the page, once it has installed and claimed it.
async function controlled(game) {
  const end = Date.now() + WorkerTimeoutMs;
  while (Date.now() < end) {
    if (await game.page.evaluate(() => Boolean(navigator.serviceWorker && navigator.serviceWorker.controller))) return true;
    await sleep(200);
  }
  return false;
}

async function playAgainstServer(browser, base, server) {
  const game = await newGame(browser.defaultBrowserContext());
  let stopped = false;
  tolerateLines(game, () => stopped, OfflineLine);
  const url = `${base}/?seed=3&trace=console&test-hooks=1`;

  let since = game.mark();
  await game.page.goto(url);
  await game.waitFor("signin", since, (e) => e.ok === true);
  await game.waitFor("load", since);
  const token = await readToken(game);
  check(/^[0-9a-f]{64}$/.test(token) && /POST \/v1\/sign-in 201/.test(server.log),
    "with no services in the address the first sign-in goes to the page's own origin, through nginx, and keeps its token");
  check(await controlled(game), "the service worker keeps the page and controls it");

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
  check((await readToken(game)) === token, "after a reload, under the service worker, the stored token signs in as the same player");
  const again = await server.ask(`/v1/boards/${Board}`, token);
  check(again.body.top.length === 1 && again.body.mine && again.body.mine.score === score.score, "and no second player was made");
  check(game.problems.length === 0, "no error in the trace or on the page while the server is up");

  // The server stopped behind nginx: the run goes on and its save lands in the local file; a reload plays on it.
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

runOnDeployment(site, servicesBinary, TestTimeoutMs, async (deployment, server) => {
  const browser = await launchBrowser(fs.mkdtempSync(path.join(os.tmpdir(), "hd-browser-services-")), deployment.browserArgs());
  try {
    await neverBlocked(browser, deployment.url);
    await floodRefused(browser, deployment.url);
    await playAgainstServer(browser, deployment.url, server);
  } finally {
    await closeBrowser(browser);
  }
  if (process.env.LIGHTHOUSE !== "0") console.log(describe(await audit(`${deployment.url}/`, deployment.spki)));
}).catch((error) => { console.error(`services test: ${error.message}`); process.exit(1); });

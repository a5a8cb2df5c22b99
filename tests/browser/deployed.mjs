// The page as a player meets it on the deployment (deploy/): Debian's nginx over https (its certificate
// trusted in this chromium alone) in front of the real harrowdusk-services on a throw-away PostgreSQL.
// With no services named in the address the page plays on its own origin's: it signs in, a death's
// score reaches the board, a reload signs in as the same player, and the service worker keeps the
// page and controls it. With the server stopped behind nginx the page plays on, its saves in its own
// file; the server started again, the next start sends that file up. Then Lighthouse audits the
// deployed page at a phone's landscape viewport and its scores are printed (figures, never a gate).
// Usage: node tests/browser/deployed.mjs [SITE_DIR] [SERVICES_BINARY]   (LIGHTHOUSE=0 skips the audit)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { GamePage, check, closeBrowser, defaultSite, launchBrowser, phone, sleep } from "./browser.mjs";
import { audit, describe } from "./lighthouse.mjs";
import { defaultServicesBinary, runOnDeployment } from "./stack.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const servicesBinary = path.resolve(process.argv[3] || defaultServicesBinary);
const TestTimeoutMs = 300000;
const WorkerTimeoutMs = 30000;
const Board = "leaderboard_survival_times";
const SaveName = "HarrowduskSaveTest4";
// While the server is stopped nginx answers its requests as busy and the saves fall back to the file.
const AwayLine = /^trace error: (services: .*(503|no answer from the server)|cloud save failed)/;

async function token(game) {
  return game.page.evaluate(() => {
    try { return Module.FS.readFile("/data/services-token", { encoding: "utf8" }).trim(); } catch { return ""; }
  });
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

async function play(browser, deployment, server) {
  const game = await GamePage.open(browser, phone);
  let since = game.mark();
  await game.page.goto(`${deployment.url}/?seed=3&trace=console&test-hooks=1`);
  await game.waitFor("signin", since, (e) => e.ok === true);
  await game.waitFor("load", since);
  const mine = await token(game);
  check(/^[0-9a-f]{64}$/.test(mine) && /POST \/v1\/sign-in 201/.test(server.log),
    "with no services in the address the page signs in on its own origin's /v1/, through nginx, over https");
  check(await controlled(game), "the service worker keeps the page and controls it");

  since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  const score = await game.waitFor("score", since);
  since = game.mark();
  await game.tapFor("Canvas/DeathButtons/Leaderboards", "board");
  const board = await game.waitFor("board", since, (e) => e.scores.includes(score.score));
  check(board.rank === 1, `a death's score (${score.score}) is on the server's board at rank 1`);
  await game.tap("Services/Close");

  since = game.mark();
  await game.page.reload();
  await game.waitFor("signin", since, (e) => e.ok === true);
  await game.waitFor("load", since);
  const again = await server.ask(`/v1/boards/${Board}`, mine);
  check((await token(game)) === mine && again.body.top.length === 1 && again.body.mine.score === score.score,
    "a reload, under the service worker, signs in as the same player and makes no other");
  check(game.problems.length === 0, `no error in the trace or on the page${game.problems.length ? `: ${game.problems.join("; ")}` : ""}`);
  await serverAway(game, server, mine);
  await game.page.close();
}

// The server stopped, then started again: the page plays on its file, which the next start sends up.
async function serverAway(game, server, mine) {
  const before = await server.ask(`/v1/saves/${SaveName}`, mine);
  await server.stop();
  const problems = game.problems.push.bind(game.problems);
  game.problems.push = (...lines) => problems(...lines.filter((line) => !AwayLine.test(line)));
  let since = game.mark();
  await game.tapFor("Canvas/Main/Play", "scene", (e) => e.index === 1);
  const death = await game.waitFor("death", since);
  await game.tapFor("Canvas/DeathButtons/Menu", "scene", (e) => e.index === 0);
  await game.waitFor("commit", since, (e) => e.ok === false);
  check(true, `with the server stopped behind nginx a run plays to its death (${death.survival} s) and its save stays in the file`);
  await server.start();
  game.problems.push = problems;
  since = game.mark();
  await game.page.reload();
  await game.waitFor("signin", since, (e) => e.ok === true);
  const load = await game.waitFor("load", since);
  await game.waitFor("commit", since, (e) => e.ok === true);
  const after = await server.ask(`/v1/saves/${SaveName}`, mine);
  check(load.source === "file" && after.body.version > before.body.version &&
    after.body.played_seconds >= before.body.played_seconds + death.survival,
    `the server started again, the next start sends the file up (version ${after.body.version}, ${after.body.played_seconds} s played)`);
  check(game.problems.length === 0, "no other error in the trace or on the page");
}

runOnDeployment(site, servicesBinary, TestTimeoutMs, async (deployment, server) => {
  const browser = await launchBrowser(fs.mkdtempSync(path.join(os.tmpdir(), "hd-browser-deployed-")), deployment.browserArgs());
  try {
    await play(browser, deployment, server);
  } finally {
    await closeBrowser(browser);
  }
  if (process.env.LIGHTHOUSE !== "0") console.log(describe(await audit(`${deployment.url}/`, deployment.spki)));
}).catch((error) => { console.error(`deployed test: ${error.message}`); process.exit(1); });

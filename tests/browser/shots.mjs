// Screenshots of the browser build at a phone's 19.5:9 viewport (844x390 at density 3) into docs/, as
// tools/screenshots.sh takes the desktop's: each scene played by an input script from a new profile,
// seed 1, 1/60 s frames, and shot by the script's own `screenshot` command, which reads the canvas'
// WebGL picture at the exact frame (a death's flash lasts a quarter of a second). The script reaches
// the page through its stored files: a first visit writes it, the next one plays it. The pickup
// is shot by the page when its "+1" shows.
// Usage: node tests/browser/shots.mjs [SITE_DIR] [DOCS_DIR]   (default build-web/site, docs)
import fs from "node:fs";
import path from "node:path";
import { closeBrowser, defaultSite, GamePage, launchBrowser, phone, root, serve, sleep } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const docs = path.resolve(process.argv[3] || path.join(root, "docs"));
const Options = "seed=1&fixed-dt=0.0166667&services=offline&trace=console&test-hooks=1";
const ShotTimeoutMs = 300000;
// Long enough for the "+1" to rise clear of the character, short of its fading.
const PickupRiseMs = 250;

// The desktop's phone scenes (tools/shots/), each with its extra query options; their pictures go to
// docs/browser-phone-NAME.png. The page is left running at the end: a quit would leave it.
const scenes = { "first-run": "", death: "", revive: "", "shop-more": "", dusk: "&autoplay=1" };

function sceneScript(name) {
  return fs.readFileSync(path.join(root, "tools/shots", `${name}.txt`), "utf8")
    .replaceAll("@OUT@", "/tmp/")
    .replace(/^.* quit\n/gm, "");
}

async function shoot(base, name, extra) {
  const script = sceneScript(name);
  const browser = await launchBrowser();
  try {
    const game = await GamePage.open(browser, phone);
    await game.open(`${base}/?services=offline&trace=console&test-hooks=1`);
    await game.store("shots.txt", Buffer.from(script), `${base}/?${Options}${extra}&input=/data/shots.txt`);
    const end = Date.now() + ShotTimeoutMs;
    for (const [, shot] of script.matchAll(/screenshot \/tmp\/(\S+)\.png/g)) {
      let bytes = null;
      while (!bytes && Date.now() < end) {
        if (game.problems.length) throw new Error(`${name}: ${game.problems.join("; ")}`);
        // The game writes the file within one frame, so a file that is there is whole.
        bytes = await game.page.evaluate((file) => (Module.FS && Module.FS.analyzePath(file).exists ? [...Module.FS.readFile(file)] : null),
          `/tmp/${shot}.png`);
        if (!bytes) await sleep(200);
      }
      if (!bytes) throw new Error(`${name}: no ${shot} within ${ShotTimeoutMs / 1000} s`);
      const out = path.join(docs, `browser-phone-${shot}.png`);
      fs.writeFileSync(out, Buffer.from(bytes));
      console.log(`${out}: ${bytes.length} bytes`);
    }
  } finally {
    await closeBrowser(browser);
  }
}

// A coin picked up: the outlined "+1" above the character. The page's run does not play out as the
// desktop's (another libm), so instead of a time the shot waits for the text to be on the screen.
async function shootPickup(base) {
  const browser = await launchBrowser();
  try {
    const game = await GamePage.open(browser, phone);
    await game.open(`${base}/?${Options}&autoplay=1`);
    await game.pointOf("Canvas/Pickup Text", ShotTimeoutMs);
    await sleep(PickupRiseMs);
    const out = path.join(docs, "browser-phone-pickup.png");
    await game.snap(out);
    console.log(`${out}: ${fs.statSync(out).size} bytes`);
  } finally {
    await closeBrowser(browser);
  }
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  await Promise.all([...Object.entries(scenes).map(([name, scene]) => shoot(base, name, scene)), shootPickup(base)]);
} finally {
  server.close();
}

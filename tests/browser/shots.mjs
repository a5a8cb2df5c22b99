// Screenshots of the browser build at a phone's 19.5:9 viewport (844x390 at density 3) into docs/, as
// tools/screenshots.sh takes the desktop's: each scene played by an input script from a new profile,
// seed 1, 1/60 s frames, and shot by the script's own `screenshot` command, which reads the canvas'
// WebGL picture at the exact frame (a death's flash lasts a quarter of a second). The script reaches
// the page through its stored files: a first visit writes it, the next one plays it.
// Usage: node tests/browser/shots.mjs [SITE_DIR] [DOCS_DIR]   (default build-web/site, docs)
import fs from "node:fs";
import path from "node:path";
import { closeBrowser, defaultSite, GamePage, launchBrowser, phone, root, serve, sleep } from "./browser.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const docs = path.resolve(process.argv[3] || path.join(root, "docs"));
const Options = "seed=1&fixed-dt=0.0166667&services=offline&trace=console";
const ShotTimeoutMs = 300000;

// name: [extra query options, script]; `screenshot /tmp/X.png` becomes docs/browser-phone-X.png.
const scenes = {
  // The first run's hints at the controls, standing still.
  "first-run": ["", `on load
0.5 press Canvas/Main/Play
on scene
1.0 screenshot /tmp/first-run.png
`],
  // A death's flash and burst; then a second run that outlives the first shows "New best!".
  death: ["", `on load
0.5 press Canvas/Main/Play
on scene
0.3 down 1 450 450
0.4 move 1 450 560
on death
0.05 screenshot /tmp/death-flash.png
0.5 up 1
1.5 press Canvas/DeathButtons/Menu
on scene
1.0 press Canvas/Main/Play
on scene
on death
1.5 screenshot /tmp/death.png
`],
  // What each ability and upgrade does, and the zombie skins' note.
  shop: ["", `on load
0.5 press Canvas/Main/Shop
0.8 press Canvas/Shop/ShopButtons/Abilities
1.4 screenshot /tmp/shop-abilities.png
1.6 press Canvas/Shop/Back
1.9 press Canvas/Shop/ShopButtons/ZombieSkins
2.5 screenshot /tmp/shop-zombies.png
`],
  // Dusk: the built-in player three minutes into a run.
  dusk: ["&autoplay=1", `on load
on scene
180.0 screenshot /tmp/run-3min.png
`],
};

async function shoot(base, name, [extra, script]) {
  const browser = await launchBrowser();
  try {
    const game = await GamePage.open(browser, phone);
    await game.open(`${base}/?services=offline&trace=console`);
    await game.store("shots.txt", Buffer.from(script));
    await game.page.goto(`${base}/?${Options}${extra}&input=/data/shots.txt`);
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

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  await Promise.all(Object.entries(scenes).map(([name, scene]) => shoot(base, name, scene)));
} finally {
  server.close();
}

// tools/serve.sh as a tester runs it: it prints its https address, the page and a sign-in answer
// there, and Ctrl-C (SIGINT to its process group, as a terminal sends it) or SIGTERM stops everything
// it started and removes its folder.
// Usage: node tests/browser/serve.mjs
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http2 from "node:http2";
import path from "node:path";
import { check, root, sleep } from "./browser.mjs";
import { changeHeaders, freePort } from "./stack.mjs";

// serve.sh builds what is missing first: with both builds there, only their checks.
const StartTimeoutMs = 240000;
const StopTimeoutMs = 20000;

function ask(url, cert, headers, body) {
  return new Promise((resolve, reject) => {
    const session = http2.connect(url, { ca: cert, servername: "localhost" });
    session.on("error", reject);
    const stream = session.request(headers);
    let status = 0, text = "";
    stream.on("response", (h) => { status = h[":status"]; });
    stream.on("data", (chunk) => { text += chunk; });
    stream.on("end", () => { session.close(); resolve({ status, text }); });
    stream.on("error", reject);
    stream.end(body);
  });
}

// Processes whose command line names the folder: nginx's prefix, PostgreSQL's data, the server's database.
function processesIn(folder) {
  return execFileSync("ps", ["-eo", "args="]).toString().split("\n").filter((line) => line.includes(folder));
}

async function serveAndStop(signal) {
  const port = await freePort();
  const serve = spawn(path.join(root, "tools/serve.sh"), ["--port", String(port)], { stdio: ["ignore", "pipe", "pipe"], detached: true });
  let out = "";
  for (const stream of [serve.stdout, serve.stderr]) stream.on("data", (chunk) => { out += chunk; });
  const exited = new Promise((resolve) => serve.once("exit", (code, sig) => resolve(code ?? sig)));
  try {
    const end = Date.now() + StartTimeoutMs;
    while (!/serve: https:\/\/localhost:\d+/.test(out)) {
      if (serve.exitCode !== null || Date.now() > end) throw new Error(`serve.sh did not start:\n${out}`);
      await sleep(100);
    }
    const certFile = /in (\/\S+\/tls\/cert\.pem)/.exec(out)[1];
    const folder = path.dirname(path.dirname(certFile));
    // The certificate is checked for localhost; the connection goes to its IPv4 address, where nginx listens.
    const url = `https://127.0.0.1:${port}`;
    const cert = fs.readFileSync(certFile);
    const page = await ask(url, cert, { ":path": "/" });
    const signIn = await ask(url, cert, changeHeaders("/v1/sign-in"), "{}");
    check(page.status === 200 && /<canvas/.test(page.text) && signIn.status === 201 && /"token"/.test(signIn.text),
      `serve.sh prints https://localhost:${port}: the page, and a sign-in on its own origin`);
    if (signal === "SIGINT") process.kill(-serve.pid, "SIGINT"); else serve.kill(signal);
    const timer = sleep(StopTimeoutMs).then(() => "still running");
    const status = await Promise.race([exited, timer]);
    check(status === 0 && !fs.existsSync(folder) && processesIn(folder).length === 0,
      `${signal === "SIGINT" ? "Ctrl-C" : signal} stops serve.sh (status ${status}), everything it started, and removes ${folder}`);
  } finally {
    if (serve.exitCode === null) process.kill(-serve.pid, "SIGKILL");
  }
}

try {
  await serveAndStop("SIGTERM");
  await serveAndStop("SIGINT");
} catch (error) {
  console.log(`  FAILED: ${error.message}`);
  process.exit(1);
}

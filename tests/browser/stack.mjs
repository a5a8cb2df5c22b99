// The parts a page's services need, each real and started by the test itself: a throw-away
// PostgreSQL, harrowdusk-services on loopback, and Debian's nginx in front of both as the deployment
// (deploy/) stands them up, over https with a certificate of its own.
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { root, sleep } from "./browser.mjs";

const ToolTimeoutMs = 60000;

// The headers of a JSON request that changes data, as the game sends it: each with a key of its own.
export function changeHeaders(path) {
  return { ":method": "POST", ":path": path, "content-type": "application/json", "idempotency-key": crypto.randomBytes(16).toString("hex") };
}
const ServerStartMs = 20000;
export const defaultServicesBinary = path.resolve(process.env.HD_SERVICES_BINARY || path.join(root, "build/server/harrowdusk-services"));

const asRoot = process.getuid && process.getuid() === 0;

function pgBinDir() {
  for (const config of ["pg_config", "/usr/lib/postgresql/15/bin/pg_config"]) {
    try {
      const bin = execFileSync(config, ["--bindir"], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim();
      if (fs.existsSync(path.join(bin, "initdb"))) return bin;
    } catch { /* next */ }
  }
  return "/usr/lib/postgresql/15/bin";
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// initdb refuses root: then the database runs as the postgres user, in a folder under /tmp it can reach.
export class Database {
  constructor() {
    this.bin = pgBinDir();
    if (!fs.existsSync(path.join(this.bin, "initdb")))
      throw new Error(`PostgreSQL cannot start: no initdb in ${this.bin} (apt-get install postgresql)`);
    this.dir = fs.mkdtempSync("/tmp/hd-pgweb-");
    this.port = 56000 + (process.pid % 900);
    if (asRoot) {
      const uid = Number(execFileSync("id", ["-u", "postgres"]).toString());
      const gid = Number(execFileSync("id", ["-g", "postgres"]).toString());
      fs.chownSync(this.dir, uid, gid);
    }
    try {
      this.tool("initdb", ["-D", `${this.dir}/data`, "-A", "trust", "-U", "hd", "-E", "UTF8", "--no-sync"]);
      fs.appendFileSync(`${this.dir}/data/postgresql.conf`, `listen_addresses = ''\nunix_socket_directories = '${this.dir}'\n` +
        `port = ${this.port}\nfsync = off\nsynchronous_commit = off\n`);
      this.tool("pg_ctl", ["-D", `${this.dir}/data`, "-w", "-l", `${this.dir}/server.log`, "start"]);
    } catch (error) {
      fs.rmSync(this.dir, { recursive: true, force: true });
      throw error;
    }
    this.running = true;
  }

  tool(name, args) {
    const argv = [path.join(this.bin, name), ...args];
    const [file, ...rest] = asRoot ? ["/usr/sbin/runuser", "-u", "postgres", "--", ...argv] : argv;
    try {
      execFileSync(file, rest, { stdio: ["ignore", "pipe", "pipe"], timeout: ToolTimeoutMs });
    } catch (error) {
      const log = fs.existsSync(`${this.dir}/server.log`) ? fs.readFileSync(`${this.dir}/server.log`, "utf8") : "";
      throw new Error(`PostgreSQL cannot start: ${name} failed: ${error.stderr || error.message}${log}`);
    }
  }

  connection() { return `host=${this.dir} port=${this.port} user=hd dbname=postgres`; }

  stop() {
    if (this.running) {
      this.running = false;
      try { this.tool("pg_ctl", ["-D", `${this.dir}/data`, "-m", "fast", "-w", "stop"]); } catch (error) { console.log(error.message); }
    }
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// The real harrowdusk-services on a loopback port; `extraArgs` go to it.
export class ServicesServer {
  constructor(database, port, binary = defaultServicesBinary, extraArgs = []) {
    this.database = database;
    this.port = port;
    this.binary = binary;
    this.extraArgs = extraArgs;
    this.url = `http://127.0.0.1:${port}`;
  }

  async start() {
    if (!fs.existsSync(this.binary)) throw new Error(`no server at ${this.binary} (build the desktop build/ first)`);
    this.log = "";
    this.process = spawn(this.binary, ["--database", this.database.connection(), "--port", String(this.port), ...this.extraArgs],
      { stdio: ["ignore", "pipe", "pipe"] });
    for (const stream of [this.process.stdout, this.process.stderr]) stream.on("data", (chunk) => { this.log += chunk; });
    const end = Date.now() + ServerStartMs;
    while (!this.log.includes("services: listening on")) {
      if (this.process.exitCode !== null || Date.now() > end) throw new Error(`the server did not start: ${this.log}`);
      await sleep(50);
    }
  }

  async stop() {
    if (!this.process || this.process.exitCode !== null) return;
    const exited = new Promise((resolve) => this.process.once("exit", resolve));
    this.process.kill("SIGTERM");
    await exited;
  }

  // The server's own answer, asked as the page's player.
  async ask(pathName, token) {
    const response = await fetch(this.url + pathName, { headers: { Authorization: `Bearer ${token}` } });
    return { status: response.status, body: await response.json() };
  }
}


const deployDir = path.join(root, "deploy");
const NginxStartMs = 10000;

// argv as `user` (runuser, from root), or as it is.
function asUser(user, argv) {
  return user ? ["/usr/sbin/runuser", "-u", user, "--", ...argv] : argv;
}

function runScript(user, name, args) {
  const [file, ...rest] = asUser(user, [path.join(deployDir, name), ...args]);
  return execFileSync(file, rest, { stdio: ["ignore", "pipe", "pipe"], timeout: ToolTimeoutMs }).toString();
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
    socket.on("error", () => resolve(false));
  });
}

// Debian's nginx as deploy/ stands it up in front of the services on `servicesPort`: the page
// precompressed and copied into nginx's own folder (its workers, run as an ordinary user when the test
// is root, must reach it), a self-signed certificate whose public key `spki` a browser may trust alone,
// https with HTTP/2 at `url`. With `user` (the test being root) every step runs as that user instead.
export class Deployment {
  constructor(site, servicesPort, user = null) {
    this.site = site;
    this.servicesPort = servicesPort;
    this.user = user;
  }

  async start() {
    this.dir = fs.mkdtempSync("/tmp/hd-deploy-");
    fs.chmodSync(this.dir, 0o755);
    runScript(null, "precompress.sh", [this.site]);
    execFileSync("cp", ["-a", this.site, `${this.dir}/site`]);
    if (this.user) execFileSync("chown", ["-R", `${this.user}:`, this.dir]);
    this.spki = runScript(this.user, "self-signed.sh", [`${this.dir}/tls`]).trim();
    this.cert = fs.readFileSync(`${this.dir}/tls/cert.pem`);
    this.port = await freePort();
    runScript(this.user, "nginx-conf.sh", ["--prefix", `${this.dir}/nginx`, "--site", `${this.dir}/site`, "--cert",
      `${this.dir}/tls/cert.pem`, "--key", `${this.dir}/tls/key.pem`, "--listen", `127.0.0.1:${this.port}`,
      "--services", `127.0.0.1:${this.servicesPort}`]);
    this.log = "";
    const [file, ...args] = asUser(this.user,
      ["nginx", "-p", `${this.dir}/nginx/`, "-e", "stderr", "-c", `${this.dir}/nginx/nginx.conf`, "-g", "daemon off;"]);
    this.process = spawn(file, args, { stdio: ["ignore", "pipe", "pipe"] });
    for (const stream of [this.process.stdout, this.process.stderr]) stream.on("data", (chunk) => { this.log += chunk; });
    const end = Date.now() + NginxStartMs;
    while (!(await accepts(this.port))) {
      if (this.process.exitCode !== null || Date.now() > end) throw new Error(`nginx did not start: ${this.log}`);
      await sleep(50);
    }
    this.url = `https://127.0.0.1:${this.port}`;
  }

  // Chromium's flag that trusts this deployment's certificate, in that browser only.
  browserArgs() { return [`--ignore-certificate-errors-spki-list=${this.spki}`]; }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      const exited = new Promise((resolve) => this.process.once("exit", resolve));
      this.process.kill("SIGTERM");
      await exited;
    }
    if (this.dir) fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// Stopped by a signal or a closed output, the test still stops what it started.
function stopOnExit(database, processes) {
  const stopNow = () => {
    for (const child of processes()) if (child && child.exitCode === null) child.kill("SIGKILL");
    database.stop();
    process.exit(1);
  };
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, stopNow);
  process.stdout.on("error", stopNow);
}

// Runs `body(deployment, server)` on a fresh stack (PostgreSQL, the server, nginx in front) within
// `timeoutMs`, then stops it all; a failure is printed with what nginx and the server logged. Exits
// the process with the outcome.
export async function runOnDeployment(site, servicesBinary, timeoutMs, body) {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`no page in ${site} (tools/web.sh --build-only)`);
  const database = new Database();
  const server = new ServicesServer(database, await freePort(), servicesBinary);
  const deployment = new Deployment(site, server.port);
  stopOnExit(database, () => [server.process, deployment.process]);
  let failed = false, timer;
  try {
    await server.start();
    await deployment.start();
    console.log(`the deployment at ${deployment.url}, the services on port ${server.port}`);
    const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error("timed out")), timeoutMs); });
    await Promise.race([body(deployment, server), timeout]);
  } catch (error) {
    failed = true;
    console.log(`  FAILED: ${error.message}`);
    if (deployment.log) console.log(`  nginx:\n${deployment.log.slice(-3000)}`);
    if (server.log) console.log(`  the server's log:\n${server.log.slice(-2000)}`);
  } finally {
    clearTimeout(timer);
    await deployment.stop();
    await server.stop();
    database.stop();
  }
  process.exit(failed ? 1 : 0);
}

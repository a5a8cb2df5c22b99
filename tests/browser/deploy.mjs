// The deployment (deploy/) as a client meets it: Debian's nginx over https with HTTP/2 in front of the
// real harrowdusk-services on a throw-away PostgreSQL, serving the built page. Its certificate's names,
// every built file with its cache rule and its compression, /v1/ reaching the server on kept-alive
// connections, and the limits: bodies, requests per address and per token, connections per address.
// Usage: node tests/browser/deploy.mjs [SITE_DIR] [SERVICES_BINARY]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http2 from "node:http2";
import path from "node:path";
import zlib from "node:zlib";
import { check, defaultSite, sleep } from "./browser.mjs";
import { Deployment, changeHeaders, defaultServicesBinary, runOnDeployment } from "./stack.mjs";

const site = path.resolve(process.argv[2] || defaultSite);
const servicesBinary = path.resolve(process.argv[3] || defaultServicesBinary);
const TestTimeoutMs = 120000;
// The configuration's own figures (deploy/nginx.conf.in).
const YearSeconds = 31536000;
const ServerMaxBody = 91477;
const NginxMaxBody = 96 * 1024;
const TokenBurst = 40;
const AddressBurst = 60;
const AddressConnections = 64;
// Long enough for every limit's bucket to empty (60 requests at 30 a second).
const DrainMs = 3000;
// The build's names for its script, module and data (src/app/web/site.cmake).
const HashedName = /\.[0-9a-f]{12}\.(js|wasm|data)$/;
const Revalidated = new Set(["index.html", "service-worker.js", "manifest.webmanifest", "deployment.js"]);

// One HTTP/2 session to the deployment, the certificate trusted as its own authority and checked for
// `name` (an address is checked as the address connected to, which TLS cannot name).
function connect(deployment, name = "localhost") {
  const servername = /^[0-9.]+$/.test(name) ? undefined : name;
  const session = http2.connect(deployment.url, { ca: deployment.cert, servername });
  return new Promise((resolve, reject) => {
    session.once("connect", () => resolve(session));
    session.once("error", reject);
  });
}

function request(session, headers, body) {
  return new Promise((resolve, reject) => {
    const stream = session.request(headers);
    const chunks = [];
    let answer = {};
    stream.on("response", (h) => { answer = h; });
    stream.on("data", (chunk) => chunks.push(chunk));
    stream.on("end", () => resolve({ status: answer[":status"], headers: answer, body: Buffer.concat(chunks) }));
    stream.on("error", reject);
    stream.end(body);
  });
}

const get = (session, file, encoding = "br, gzip") => request(session, { ":path": file, "accept-encoding": encoding });

function decoded(answer) {
  const coding = answer.headers["content-encoding"];
  if (coding === "br") return zlib.brotliDecompressSync(answer.body);
  if (coding === "gzip") return zlib.gunzipSync(answer.body);
  return answer.body;
}

async function namesAndProtocol(deployment) {
  for (const name of ["localhost", "127.0.0.1"]) {
    const session = await connect(deployment, name);
    const protocol = session.alpnProtocol;
    session.close();
    check(protocol === "h2", `the certificate is good for ${name}, and nginx speaks HTTP/2 (${protocol})`);
  }
  const names = execFileSync("openssl", ["x509", "-noout", "-ext", "subjectAltName"], { input: deployment.cert }).toString();
  check(/DNS:localhost/.test(names) && /IP Address:127\.0\.0\.1/.test(names) && /IP Address:0:0:0:0:0:0:0:1/.test(names),
    "the self-signed certificate names localhost, 127.0.0.1 and ::1");
}

// Every file the build made, whole, with its cache rule; the big ones compressed as the client asks.
async function filesAndCaching(session) {
  // deployment.js is the deployment's own answer (below), not the build's file.
  const files = fs.readdirSync(site).filter((name) => !/\.(br|gz)$/.test(name) && name !== "deployment.js");
  for (const name of files) {
    const answer = await get(session, `/${name}`);
    const rule = answer.headers["cache-control"];
    const expected = HashedName.test(name) ? `public, max-age=${YearSeconds}, immutable` : "no-cache";
    check(answer.status === 200 && decoded(answer).equals(fs.readFileSync(path.join(site, name))) && rule === expected,
      `${name}: whole, ${answer.headers["content-encoding"] || "identity"}, ${answer.body.length} bytes, Cache-Control ${rule}`);
    if (Revalidated.has(name)) check(rule === "no-cache", `${name} is revalidated at every visit`);
  }
  const page = await get(session, "/");
  check(page.headers["cache-control"] === "no-cache" && decoded(page).equals(fs.readFileSync(path.join(site, "index.html"))),
    "/ is index.html, revalidated");
  const etag = page.headers.etag;
  const again = await request(session, { ":path": "/", "accept-encoding": "br", "if-none-match": etag });
  check(Boolean(etag) && again.status === 304, "a revalidation of an unchanged page is a 304");

  const big = files.filter((name) => fs.statSync(path.join(site, name)).size > 64 * 1024 && /\.(wasm|data|js)$/.test(name));
  for (const name of big) {
    const raw = fs.statSync(path.join(site, name)).size;
    const br = await get(session, `/${name}`, "gzip, deflate, br");
    const gz = await get(session, `/${name}`, "gzip");
    const none = await get(session, `/${name}`, "identity");
    check(br.headers["content-encoding"] === "br" && gz.headers["content-encoding"] === "gzip" && !none.headers["content-encoding"] &&
      br.headers.vary === "Accept-Encoding" && br.body.length < gz.body.length && gz.body.length < raw && none.body.length === raw,
      `${name}: brotli ${br.body.length}, gzip ${gz.body.length}, raw ${raw} bytes, as each client asks`);
  }
  const told = await get(session, "/deployment.js");
  check(told.status === 200 && /harrowduskServices = "origin"/.test(decoded(told).toString()) && told.headers["cache-control"] === "no-cache",
    "deployment.js tells the page that its services are on its own origin");
}

function serverConnections(servicesPort) {
  const lines = execFileSync("ss", ["-Htn", "state", "established", `( dport = :${servicesPort} )`]).toString().trim();
  return lines ? lines.split("\n").length : 0;
}

async function services(session, servicesPort) {
  const signup = await request(session, changeHeaders("/v1/sign-in"), "{}");
  const token = JSON.parse(signup.body.toString()).token;
  check(signup.status === 201 && /^[0-9a-f]{64}$/.test(token), "a sign-in through nginx reaches the server, which makes a player");
  const kept = serverConnections(servicesPort);
  check(kept > 0, `nginx keeps its connection to the server open after the answer (${kept} open)`);
  const authorization = `Bearer ${token}`;
  const justUnder = JSON.stringify({ opened_version: 0, played_seconds: 1, data: "A".repeat(ServerMaxBody + 100) });
  const serverSays = await request(session, { ...changeHeaders("/v1/saves/Big/commits"), authorization }, justUnder);
  check(serverSays.status === 413 && JSON.parse(serverSays.body.toString()).error !== "request body too large",
    `a body of ${justUnder.length} bytes passes nginx and the server itself refuses it (413)`);
  const over = JSON.stringify({ data: "A".repeat(NginxMaxBody + 100) });
  const nginxSays = await request(session, { ...changeHeaders("/v1/saves/Big/commits"), authorization }, over);
  check(nginxSays.status === 413 && JSON.parse(nginxSays.body.toString()).error === "request body too large",
    `a body of ${over.length} bytes stops at nginx with a 413 in the API's form`);
  return token;
}

// `count` requests at once; the refused ones.
async function burst(session, count, headers) {
  const answers = await Promise.all(Array.from({ length: count }, () => request(session, { ":path": "/v1/boards/leaderboard_survival_times", ...headers })));
  return answers.filter((a) => a.status === 429);
}

// Refusals that say when to come back; how many of them nginx gave (the server's own limits stand behind).
function fromNginx(answers) {
  if (!answers.every((a) => a.headers["retry-after"] === "1")) return -1;
  return answers.filter((a) => JSON.parse(a.body.toString()).error === "too many requests").length;
}

async function limits(session, token) {
  await sleep(DrainMs);
  const mine = await burst(session, TokenBurst + 10, { authorization: `Bearer ${token}` });
  const other = await burst(session, 8, { authorization: `Bearer ${"0".repeat(64)}` });
  check(fromNginx(mine) >= 5 && other.length === 0,
    `past its burst one token gets 429 with Retry-After (${mine.length} of ${TokenBurst + 10}); another token at once is not held back`);
  await sleep(DrainMs);
  const address = await burst(session, AddressBurst * 2, {});
  check(fromNginx(address) >= AddressBurst / 2,
    `one address past its burst gets 429 with Retry-After (${address.length} of ${AddressBurst * 2})`);
  await sleep(DrainMs);
  // Downloads that the client does not read stay under way (HTTP/2 flow control) and hold their slot.
  const biggest = fs.readdirSync(site).sort((a, b) => fs.statSync(path.join(site, b)).size - fs.statSync(path.join(site, a)).size)[0];
  const held = [];
  const statuses = await Promise.all(Array.from({ length: AddressConnections + 8 }, () => new Promise((resolve) => {
    const stream = session.request({ ":path": `/${biggest}`, "accept-encoding": "identity" });
    held.push(stream);
    stream.on("response", (h) => { resolve(h[":status"]); if (h[":status"] === 200) stream.pause(); });
    stream.on("error", () => resolve(0));
  })));
  for (const stream of held) stream.close();
  const refused = statuses.filter((s) => s === 429).length;
  check(refused >= 8 && statuses.filter((s) => s === 200).length === statuses.length - refused,
    `at most ${AddressConnections} requests of one address at once (${refused} of ${statuses.length} refused)`);
}

// With the server stopped, /v1/ is busy rather than a bad gateway: the game's client tries again.
async function serverGone(session, server) {
  await server.stop();
  await sleep(DrainMs);
  const answer = await request(session, changeHeaders("/v1/sign-in"), "{}");
  check(answer.status === 503 && answer.headers["retry-after"] === "1" && /not reachable/.test(answer.body.toString()),
    "with the server stopped, /v1/ answers 503 with Retry-After");
}

// Started by an ordinary user nginx needs nothing beyond its own folder: pid file, logs, temporary
// bodies. (A test run as an ordinary user shows it throughout; as root, nobody starts a second one.)
async function ordinaryUser(servicesPort) {
  if (process.getuid() !== 0) return;
  const deployment = new Deployment(site, servicesPort, "nobody");
  try {
    await deployment.start();
    const session = await connect(deployment);
    const page = await get(session, "/");
    session.close();
    const files = fs.readdirSync(`${deployment.dir}/nginx`);
    const owners = new Set(files.map((name) => fs.statSync(`${deployment.dir}/nginx/${name}`).uid));
    check(page.status === 200 && files.includes("nginx.pid") && files.includes("client_body_temp") && owners.size === 1 &&
      !owners.has(0), `nginx started by nobody serves the page, with its pid file and temporary folders in its own (${files.length} files)`);
  } finally {
    await deployment.stop();
  }
}

runOnDeployment(site, servicesBinary, TestTimeoutMs, async (deployment, server) => {
  await namesAndProtocol(deployment);
  await ordinaryUser(server.port);
  const session = await connect(deployment);
  try {
    await filesAndCaching(session);
    const token = await services(session, server.port);
    await limits(session, token);
    await serverGone(session, server);
  } finally {
    session.close();
  }
}).catch((error) => { console.error(`deployment test: ${error.message}`); process.exit(1); });

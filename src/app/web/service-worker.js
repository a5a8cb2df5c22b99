// Offline play, one build at a time. The build fills in its version and its files (src/app/web/site.cmake):
// the script, module and data carry their content's hash in their names, so a page only ever names the
// files of its own build, and each build's worker keeps all of them in a store of its own. The page asks
// the network first (so that a new build arrives on the first visit after it is served) and, with no
// answer within NetworkDeadlineMs, takes the kept copy of this worker's own build, whose files are all
// here; the network's answer may still come and is kept for the next start if it is of this build. A new
// build's worker waits until a page of that build asks for it, or the old build's last page is gone, so
// that no page runs on a worker of another build; the next start then runs on it.
const Version = "@VERSION@";
const Files = ["@FILES@"];
const Store = `harrowdusk-${Version}`;
const NetworkDeadlineMs = 3000;
// The names that carry a hash never change content.
const Hashed = /\.[0-9a-f]{12}\.(js|wasm|data)$/;
const Scope = new URL(self.registration.scope).pathname;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Store).then((cache) => cache.addAll(Files)));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("harrowdusk") && name !== Store)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("message", (event) => {
  if (event.data && event.data.take === Version) self.skipWaiting();
});

function pageBuild(text) {
  const found = /<meta name="harrowdusk-build" content="([^"]*)">/.exec(text);
  return found ? found[1] : "";
}

// A kept page only ever goes with this build's files: an answer of another build is not kept here.
// Nor is an answer that comes once a newer build's worker has taken over and removed this build's store.
async function keep(key, response) {
  if (key === "index.html" && pageBuild(await response.clone().text()) !== Version) return;
  if (!(await caches.has(Store))) return;
  const cache = await caches.open(Store);
  await cache.put(key, response);
}

function networkFirst(event, key) {
  const network = fetch(event.request).then(async (response) => {
    if (response.ok) await keep(key, response.clone());
    return response;
  });
  // The fetch goes on after the kept copy was served, to keep its answer.
  event.waitUntil(network.catch(() => {}));
  const kept = () => caches.open(Store).then((cache) => cache.match(key));
  const late = new Promise((resolve) => setTimeout(resolve, NetworkDeadlineMs)).then(kept);
  return new Promise((resolve, reject) => {
    network.then(resolve, () => kept().then((copy) => (copy ? resolve(copy) : reject(new Error("offline")))));
    late.then((copy) => copy && resolve(copy));
  }).catch(() => Response.error());
}

// What the deployment says (deployment.js, where the services are) goes with the page at every start
// and seldom changes: the kept copy answers at once and the network's answer is kept for the next
// start, so a network that does not answer holds up a start once (the page), not twice.
function keptFirst(event, key) {
  const network = fetch(event.request).then(async (response) => {
    if (response.ok) await keep(key, response.clone());
    return response;
  });
  event.waitUntil(network.catch(() => {}));
  return caches.open(Store).then((cache) => cache.match(key)).then((copy) => copy || network).catch(() => Response.error());
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin || !url.pathname.startsWith(Scope)) return;
  const name = url.pathname.slice(Scope.length);
  // The game-services server's answers are the player's own and live: never kept, never replayed.
  if (name.startsWith("v1/")) return;
  if (Hashed.test(name)) {
    event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((kept) => kept || fetch(event.request)));
    return;
  }
  if (name === "deployment.js") {
    event.respondWith(keptFirst(event, name));
    return;
  }
  const key = event.request.mode === "navigate" || name === "" ? "index.html" : name;
  event.respondWith(networkFirst(event, key));
});

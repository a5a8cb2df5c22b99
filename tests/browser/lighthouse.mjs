// Lighthouse's audit of the page in the system's chromium, as a phone held in landscape (844x390 at
// density 3) with Lighthouse's own mobile throttling (simulated: a slow 4G link, the CPU slowed 4x):
// prints the category scores, the performance metrics and the page's long tasks.
// Usage: node tests/browser/lighthouse.mjs URL [SPKI_HASH]
//   SPKI_HASH (base64 SHA-256 of a certificate's public key) is trusted in this chromium alone.
import lighthouse from "lighthouse";
import { closeBrowser, launchBrowser, phone } from "./browser.mjs";

const Metrics = ["first-contentful-paint", "largest-contentful-paint", "speed-index", "total-blocking-time",
  "cumulative-layout-shift", "total-byte-weight"];

export const LighthouseSettings = {
  formFactor: "mobile",
  screenEmulation: { mobile: true, width: phone.width, height: phone.height, deviceScaleFactor: phone.deviceScaleFactor, disabled: false },
  onlyCategories: ["performance", "accessibility", "best-practices", "seo"],
  output: "json",
  logLevel: "error",
};

// The audit of `url`, in a browser of its own; resolves to Lighthouse's result.
export async function audit(url, spki) {
  const browser = await launchBrowser(undefined, spki ? [`--ignore-certificate-errors-spki-list=${spki}`] : []);
  try {
    const page = await browser.newPage();
    const result = await lighthouse(url, LighthouseSettings, undefined, page);
    return result.lhr;
  } finally {
    await closeBrowser(browser);
  }
}

export function describe(lhr) {
  const scores = Object.values(lhr.categories).map((c) => `${c.id} ${c.score === null ? "n/a" : c.score.toFixed(2)}`);
  const lines = [`lighthouse ${lhr.lighthouseVersion} at ${phone.width}x${phone.height}: ${scores.join(", ")}`];
  lines.push("  " + Metrics.map((id) => `${id} ${lhr.audits[id].displayValue}`).join("; "));
  const lcp = lhr.audits["largest-contentful-paint-element"]?.details?.items?.[0]?.items?.[0]?.node?.snippet;
  if (lcp) lines.push(`  the largest contentful paint: ${lcp}`);
  const tasks = lhr.audits["long-tasks"]?.details?.items || [];
  if (tasks.length) lines.push("  long tasks (simulated ms): " + tasks.map((t) => t.duration.toFixed(0)).join(", "));
  for (const c of Object.values(lhr.categories)) {
    const failing = c.auditRefs.filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 0.9);
    if (failing.length) lines.push(`  ${c.id} below 0.9: ` + failing.map((ref) => `${ref.id} ${lhr.audits[ref.id].score}`).join(", "));
  }
  return lines.join("\n");
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [url, spki] = process.argv.slice(2);
  if (!url) {
    console.error("usage: node tests/browser/lighthouse.mjs URL [SPKI_HASH]");
    process.exit(2);
  }
  console.log(describe(await audit(url, spki)));
}

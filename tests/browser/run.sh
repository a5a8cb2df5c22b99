#!/usr/bin/env bash
# The browser test: installs puppeteer-core and lighthouse (no browser download; the system's
# chromium drives them) and plays the built page: the deployment (deploy/) and the page on it against
# the services server, the page's own faults as a web app, then by touch.
# Usage: tests/browser/run.sh [SITE_DIR]   (default build-web/site)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
site="$(realpath "${1:-$here/../../build-web/site}")"
command -v chromium >/dev/null || { echo "browser test: no chromium (tools/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ ! -d "$here/node_modules/lighthouse" ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$here" --no-audit --no-fund --loglevel=error
fi
services="${HD_SERVICES_BINARY:-$here/../../build/server/harrowdusk-services}"
node "$here/deploy.mjs" "$site" "$services"
node "$here/serve.mjs"
node "$here/services.mjs" "$site" "$services"
node "$here/page.mjs" "$site"
exec node "$here/play.mjs" "$site"

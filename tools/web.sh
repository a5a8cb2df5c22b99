#!/usr/bin/env bash
# Builds the browser version into build-web/ (the page in build-web/site) and serves it on
# http://localhost:8080. The first build also builds the libraries (tools/web-deps.sh), kept in a cache.
# Usage: tools/web.sh [--build-only] [--port N] [--bind ADDRESS]   (ADDRESS 0.0.0.0 to reach it from a phone)
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0 port=8080 bind=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) port="$2"; shift ;;
    --bind) bind="$2"; shift ;;
    *) echo "usage: tools/web.sh [--build-only] [--port N] [--bind ADDRESS]" >&2; exit 2 ;;
  esac
  shift
done

source tools/web-deps.sh
web_deps

build=build-web
mkdir -p "$build"
# Built for size: the module is most of a first visit's download (1,025,287 bytes brotli-compressed
# against 1,064,718 at -O3), and the game's own work stays well under a millisecond a frame either way.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_PREFIX_PATH="$HD_WEB_PREFIX" \
  -DCMAKE_FIND_ROOT_PATH="$HD_WEB_PREFIX" >"$build/configure.log" 2>&1 || { tail -30 "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$web_jobs"
echo "web: the page is in $build/site"

[ "$build_only" = 1 ] && exit 0
echo "web: serving on http://$bind:$port (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind "$bind" --directory "$build/site"

#!/usr/bin/env bash
# Writes brotli (.br, at its best level) and gzip (.gz) copies beside the page's files, which nginx
# serves as they are (brotli_static, gzip_static) instead of compressing at every request. A copy is
# made again when its file is newer; a copy that saves less than a tenth is not kept, and copies
# whose file is gone are removed. Run it after every build that is served.
# Usage: deploy/precompress.sh SITE_DIR
set -euo pipefail
[ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: deploy/precompress.sh SITE_DIR" >&2; exit 2; }
site="$1"
command -v brotli >/dev/null || { echo "precompress: no brotli (apt-get install brotli)" >&2; exit 1; }

min_bytes=1024
jobs="$(nproc)"

# One file: both copies, each kept only where it pays.
compress_one() {
  local file="$1" size kept
  size="$(stat -c %s "$file")"
  for format in br gz; do
    local copy="$file.$format"
    [ -f "$copy" ] && [ "$copy" -nt "$file" ] && continue
    if [ "$format" = br ]; then brotli -q 11 -c "$file" >"$copy.tmp"; else gzip -9 -n -c "$file" >"$copy.tmp"; fi
    kept="$(stat -c %s "$copy.tmp")"
    if [ $((kept * 10)) -lt $((size * 9)) ]; then mv "$copy.tmp" "$copy"; else rm -f "$copy.tmp" "$copy"; fi
  done
}
export -f compress_one

find "$site" -type f \( -name '*.br' -o -name '*.gz' \) -print0 |
  while IFS= read -r -d '' copy; do [ -f "${copy%.*}" ] || rm -f "$copy"; done
find "$site" -type f -size +"$((min_bytes - 1))"c \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' \
  -o -name '*.json' -o -name '*.webmanifest' -o -name '*.svg' -o -name '*.css' \) -print0 |
  xargs -0 -r -n 1 -P "$jobs" bash -c 'compress_one "$1"' _

#!/usr/bin/env bash
# The browser build's tools and libraries: Debian's emscripten and chromium, and static WebAssembly builds
# of SDL2, its image/mixer/ttf libraries, freetype, Box2D, nlohmann-json and SQLite from Debian's own
# sources (emscripten's ports would download them). Sourced by tools/web.sh; sets HD_WEB_PREFIX and the
# emscripten environment. The built prefix is kept in HD_WEB_CACHE between builds.
set -euo pipefail

HD_WEB_CACHE="${HD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/harrowdusk-web}"
HD_WEB_PREFIX="$HD_WEB_CACHE/prefix"
web_jobs="${HD_WEB_JOBS:-$(nproc)}"

web_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

web_install_tools() {
  local packages=(emscripten chromium dpkg-dev cmake make python3) missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # node and npm may come from elsewhere than Debian's packages; only what is absent is installed.
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  web_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive web_sudo apt-get install -y -qq "${missing[@]}"
}

# A deb-src twin of the first Debian entry in the apt sources, so that `apt-get source` works.
web_add_source_entry() {
  local list=/etc/apt/sources.list.d/harrowdusk-src.sources
  [ -f "$list" ] && return
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local entry=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # The first stanza whose Types include plain deb, with its Types swapped for deb-src.
    entry="$(awk 'BEGIN { RS = ""; FS = "\n" } /(^|\n)Types:[^\n]*deb/ { print; exit }' "$f" |
      grep -v '^#' | sed -E 's/^Types:.*/Types: deb-src/')"
    [ -n "$entry" ] && break
  done
  if [ -n "$entry" ]; then
    printf '%s\n' "$entry" | web_sudo tee "$list" >/dev/null
  else
    local line
    line="$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | head -1)"
    [ -n "$line" ] || { echo "web-deps: no apt source to copy" >&2; return 1; }
    list=/etc/apt/sources.list.d/harrowdusk-src.list
    echo "deb-src ${line#deb }" | web_sudo tee "$list" >/dev/null
  fi
  web_sudo apt-get update -qq
}

# Debian's emscripten ships a frozen cache of the system libraries; builds need a writable copy.
web_emscripten_env() {
  if [ ! -d "$HD_WEB_CACHE/em-cache" ]; then
    mkdir -p "$HD_WEB_CACHE"
    cp -r /usr/share/emscripten/cache "$HD_WEB_CACHE/em-cache.tmp"
    mv "$HD_WEB_CACHE/em-cache.tmp" "$HD_WEB_CACHE/em-cache"
  fi
  export EM_CACHE="$HD_WEB_CACHE/em-cache" EM_FROZEN_CACHE=""
  # The optimising link step runs acorn from Debian's node modules.
  export NODE_PATH=/usr/share/nodejs
}

# Unpacks the Debian source of a package into $HD_WEB_CACHE/src/NAME; prints the folder.
web_fetch_source() {
  local package="$1" name="$2" dir="$HD_WEB_CACHE/src/$2"
  if [ ! -d "$dir" ]; then
    local work="$HD_WEB_CACHE/src/.fetch-$name"
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$package" >/dev/null 2>&1) ||
      { echo "web-deps: apt-get source $package failed" >&2; return 1; }
    local tree
    tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$tree" "$dir" && rm -rf "$work"
  fi
  echo "$dir"
}

web_cmake_install() {
  local name="$1" src="$2"
  shift 2
  local build="$HD_WEB_CACHE/build/$name"
  emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$HD_WEB_PREFIX" \
    -DCMAKE_PREFIX_PATH="$HD_WEB_PREFIX" -DCMAKE_FIND_ROOT_PATH="$HD_WEB_PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log"; return 1; }
  cmake --build "$build" -j"$web_jobs" >>"$build.log" 2>&1 || { tail -30 "$build.log"; return 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -30 "$build.log"; return 1; }
}

# Each library is built once; a stamp file in the prefix says it is there.
web_library() {
  local name="$1" package="$2"
  shift 2
  [ -f "$HD_WEB_PREFIX/.built-$name" ] && return
  local started=$SECONDS src
  src="$(web_fetch_source "$package" "$name")"
  echo "web-deps: building $name"
  mkdir -p "$HD_WEB_CACHE/build"
  "web_build_$name" "$src"
  touch "$HD_WEB_PREFIX/.built-$name"
  echo "web-deps: $name built in $((SECONDS - started)) s"
}

web_build_sdl2() {
  web_cmake_install sdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
}

web_build_freetype() {
  web_cmake_install freetype "$1" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

web_build_box2d() {
  web_cmake_install box2d "$1" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}

web_build_json() {
  web_cmake_install json "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

web_build_image() {
  web_cmake_install image "$1" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON
}

web_build_mixer() {
  web_cmake_install mixer "$1" -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF
}

web_build_ttf() {
  web_cmake_install ttf "$1" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF
}

# SQLite's source tree makes its one-file amalgamation; emcc compiles that into a static library with the
# headers and a CMake-findable layout (FindSQLite3 looks for sqlite3.h and libsqlite3).
web_build_sqlite() {
  local src="$1" build="$HD_WEB_CACHE/build/sqlite"
  mkdir -p "$build"
  (cd "$build" && [ -f sqlite3.c ] || { "$src/configure" >configure.log 2>&1 && make sqlite3.c >make.log 2>&1; })
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$build/sqlite3.c" -o "$build/sqlite3.o"
  emar rcs "$build/libsqlite3.a" "$build/sqlite3.o"
  mkdir -p "$HD_WEB_PREFIX/lib" "$HD_WEB_PREFIX/include"
  cp "$build/libsqlite3.a" "$HD_WEB_PREFIX/lib/"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$HD_WEB_PREFIX/include/"
}

web_deps() {
  web_install_tools
  web_add_source_entry
  web_emscripten_env
  mkdir -p "$HD_WEB_PREFIX"
  web_library sdl2 libsdl2-dev
  web_library freetype libfreetype-dev
  web_library box2d libbox2d-dev
  web_library json nlohmann-json3-dev
  web_library sqlite libsqlite3-dev
  web_library image libsdl2-image-dev
  web_library mixer libsdl2-mixer-dev
  web_library ttf libsdl2-ttf-dev
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  cd "$(dirname "$0")/.."
  web_deps
  echo "web-deps: prefix ready in $HD_WEB_PREFIX"
fi

#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [extra cmake arguments...]   (HD_TARGET=NAME builds that target alone)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev)
packages+=(libcpp-httplib-dev libpqxx-dev libssl-dev postgresql postgresql-15-plproxy pgbouncer)
# The deployment (deploy/): the game plays through Debian's nginx over https in the server tests, its
# units are checked with systemd-analyze. The sounds and fonts are made with vorbis-tools and fonttools.
packages+=(nginx libnginx-mod-http-brotli-filter libnginx-mod-http-brotli-static openssl systemd)
packages+=(vorbis-tools python3-fonttools)
[ "${HD_WITH_CLANG:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build="${1:-build}"
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${HD_TARGET:+--target "$HD_TARGET"}

#!/usr/bin/env bash
# The deployment's systemd units as systemd reads them (systemd-analyze verify), with the server's
# install path pointing at a built binary, since verify looks for every program a unit starts. Any
# word from systemd (an unknown key, a bad value, a missing program) fails the test.
# Usage: tests/deploy/verify-units.sh SERVICES_BINARY
set -euo pipefail
[ $# -eq 1 ] && [ -x "$1" ] || { echo "usage: tests/deploy/verify-units.sh SERVICES_BINARY" >&2; exit 2; }
command -v systemd-analyze >/dev/null || { echo "verify-units: no systemd-analyze (apt-get install systemd)" >&2; exit 1; }
binary="$(realpath "$1")"
units="$(cd "$(dirname "$0")/../../deploy/systemd" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for unit in "$units"/*.service; do
  sed "s|/opt/harrowdusk/bin/harrowdusk-services|$binary|g" "$unit" >"$work/$(basename "$unit")"
done
said="$(systemd-analyze verify "$work"/*.service 2>&1)" || { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "$said"; exit 1; }
echo "verify-units: $(ls "$units" | tr '\n' ' ')verified"

#!/usr/bin/env bash
# Backs up the services database with pg_dump: one file in pg_dump's custom format (compressed, every
# table with its rows, sequences and the schema's version), written under a temporary name, checked to
# be readable by pg_restore, then moved into place, so a failed run never leaves a half file as OUT.
# Usage: deploy/backup.sh DATABASE OUT_FILE   (DATABASE: a libpq connection string, e.g. "dbname=harrowdusk")
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: deploy/backup.sh DATABASE OUT_FILE" >&2; exit 2; }
database="$1" out="$2"
tmp="$out.tmp-$$"
trap 'rm -f "$tmp"' EXIT
# One snapshot of the whole database: a commit under way is either in the file or not, never half.
pg_dump --format=custom --no-owner --no-privileges --file="$tmp" "$database"
pg_restore --list "$tmp" >/dev/null
sync "$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "backup: $out ($(stat -c %s "$out") bytes)"

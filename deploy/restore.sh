#!/usr/bin/env bash
# Restores a backup made by deploy/backup.sh into an empty database (make it with createdb), in one
# transaction: a restore that fails leaves the database as empty as it was. A database that already
# holds the services' tables is refused, so that a restore never mixes with live data.
# Usage: deploy/restore.sh DATABASE BACKUP_FILE   (DATABASE: a libpq connection string)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: deploy/restore.sh DATABASE BACKUP_FILE" >&2; exit 2; }
database="$1" backup="$2"
[ -r "$backup" ] || { echo "restore: cannot read $backup" >&2; exit 1; }
tables="$(psql -X -A -t -v ON_ERROR_STOP=1 -d "$database" -c "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")"
[ "$tables" = 0 ] || { echo "restore: the database already has $tables tables; restore into a new, empty one" >&2; exit 1; }
pg_restore --no-owner --no-privileges --exit-on-error --single-transaction --dbname="$database" "$backup"
echo "restore: $backup restored; start harrowdusk-services on it"

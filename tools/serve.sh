#!/usr/bin/env bash
# The whole game on one https origin, for a player or a tester: builds what is missing (the services
# server in build/, the page in build-web/), then starts a throw-away PostgreSQL, harrowdusk-services
# and nginx (deploy/) under a folder of its own, prints the address, and on Ctrl-C or SIGTERM stops
# them all and removes the folder. The page plays on its own origin's game services.
# Usage: tools/serve.sh [--port N] [--bind ADDRESS]   (default https://localhost:8443; ADDRESS 0.0.0.0
#   to reach it from a phone on the same network)
set -euo pipefail
cd "$(dirname "$0")/.."

port=8443 bind=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift ;;
    --bind) bind="$2"; shift ;;
    *) echo "usage: tools/serve.sh [--port N] [--bind ADDRESS]" >&2; exit 2 ;;
  esac
  shift
done

work="$(mktemp -d /tmp/hd-serve-XXXXXX)"
# nginx's workers (an ordinary user when this runs as root) and PostgreSQL's user must reach it.
chmod 755 "$work"
pids=()
pg_bin="$(pg_config --bindir 2>/dev/null || echo /usr/lib/postgresql/15/bin)"
[ -x "$pg_bin/initdb" ] || pg_bin=/usr/lib/postgresql/15/bin
as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

stop_all() {
  trap - INT TERM EXIT
  echo "serve: stopping"
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -f "$work/pg/data/postmaster.pid" ]; then
    as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 0' INT TERM

echo "serve: building what is missing"
HD_TARGET=harrowdusk-services tools/setup.sh build >"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; exit 1; }
tools/web.sh --build-only >>"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; exit 1; }
deploy/precompress.sh build-web/site

# The database: a cluster of its own, reached only through a socket in its folder.
mkdir "$work/pg"
[ "$(id -u)" -ne 0 ] || chown postgres: "$work/pg"
as_postgres "$pg_bin/initdb" -D "$work/pg/data" -A trust -U hd -E UTF8 --no-sync >"$work/pg/initdb.log"
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nport = 5432\nfsync = off\n" "$work/pg" >>"$work/pg/data/postgresql.conf"
as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -w -l "$work/pg/server.log" start >/dev/null

# The services server on a free loopback port, which it names when it listens.
build/server/harrowdusk-services --database "host=$work/pg port=5432 user=hd dbname=postgres" --port 0 \
  2>"$work/services.log" &
pids+=($!)
for _ in $(seq 200); do
  services="$(sed -n 's/^services: listening on \(.*\)$/\1/p' "$work/services.log")"
  [ -n "$services" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/services.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$services" ] || { echo "serve: the services server did not start" >&2; cat "$work/services.log" >&2; exit 1; }

# The certificate names this machine's addresses too when every address is listened on.
names=("$bind")
case "$bind" in 0.0.0.0 | :: | "[::]") names=($(hostname -I) "$(hostname)") ;; esac
spki="$(deploy/self-signed.sh "$work/tls" "${names[@]}")"
cp -a build-web/site "$work/site"
case "$bind" in *:*) listen="[${bind#[}"; listen="${listen%]}]:$port" ;; *) listen="$bind:$port" ;; esac
deploy/nginx-conf.sh --prefix "$work/nginx" --site "$work/site" --cert "$work/tls/cert.pem" --key "$work/tls/key.pem" \
  --listen "$listen" --services "$services" >/dev/null
nginx -p "$work/nginx/" -e stderr -c "$work/nginx/nginx.conf" -g "daemon off;" &
pids+=($!)

host=localhost
case "$bind" in 127.0.0.1 | localhost) ;; 0.0.0.0 | :: | "[::]") host="${names[0]}" ;; *) host="$bind" ;; esac
case "$host" in *:*) host="[$host]" ;; esac
echo "serve: https://$host:$port (Ctrl-C stops)"
echo "serve: the certificate is self-signed, in $work/tls/cert.pem; chromium trusts it alone with"
echo "  --ignore-certificate-errors-spki-list=$spki"
echo "serve: the desktop game: build/src/app/harrowdusk --services https://$host:$port --services-ca $work/tls/cert.pem"
wait -n "${pids[@]}"
echo "serve: the services server or nginx stopped on its own" >&2
exit 1

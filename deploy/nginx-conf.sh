#!/usr/bin/env bash
# Writes nginx's configuration for Harrowdusk's origin (deploy/nginx.conf.in) into nginx's own folder,
# its prefix, and checks it with `nginx -t`. Start nginx with the command it prints.
# Usage: deploy/nginx-conf.sh --prefix DIR --site SITE_DIR --cert FILE --key FILE
#          [--listen ADDRESS:PORT] [--server-name NAME] [--services ADDRESS:PORT] [--worker-user USER]
#   --listen       where nginx takes https, repeatable (default 127.0.0.1:8443; on a real host
#                  0.0.0.0:443 and [::]:443)
#   --server-name  the host name the certificate is for (default localhost)
#   --services     harrowdusk-services on loopback (default 127.0.0.1:8480)
#   --worker-user  the user nginx's workers run as when it is started as root (default nobody;
#                  ignored otherwise)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

usage() { sed -n '4,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }

prefix="" site="" cert="" key="" listen=() server_name=localhost services=127.0.0.1:8480 worker_user=nobody
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --prefix) prefix="$2" ;;
    --site) site="$2" ;;
    --cert) cert="$2" ;;
    --key) key="$2" ;;
    --listen) listen+=("$2") ;;
    --server-name) server_name="$2" ;;
    --services) services="$2" ;;
    --worker-user) worker_user="$2" ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$prefix" ] && [ -n "$site" ] && [ -n "$cert" ] && [ -n "$key" ] || usage
[ ${#listen[@]} -gt 0 ] || listen=(127.0.0.1:8443)
[ -f "$site/index.html" ] || { echo "nginx-conf: no page in $site (tools/web.sh --build-only builds it)" >&2; exit 1; }

mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
site="$(cd "$site" && pwd)"
cert="$(realpath "$cert")"
key="$(realpath "$key")"
for value in "$prefix" "$site" "$cert" "$key" "${listen[@]}" "$server_name" "$services" "$worker_user"; do
  case "$value" in
    *[\"\;\{\}[:cntrl:]]* | *" "*) echo "nginx-conf: '$value' cannot go into nginx's configuration" >&2; exit 2 ;;
  esac
done

# The master started as root hands the workers to an ordinary user, which must reach the page.
user_line=""
if [ "$(id -u)" -eq 0 ]; then
  user_line="user $worker_user $(id -gn "$worker_user");"
  runuser -u "$worker_user" -- test -r "$site/index.html" ||
    { echo "nginx-conf: $worker_user cannot read $site: serve a copy from a folder it can reach" >&2; exit 1; }
fi

# sed's replacement text takes & and the separator literally only when escaped.
escape() { printf '%s' "$1" | sed -e 's/[&|\\]/\\&/g'; }
listen_lines=""
for address in "${listen[@]}"; do listen_lines+="${listen_lines:+\\n        }listen $(escape "$address") ssl http2;"; done
sed -e "s|@USER@|$(escape "$user_line")|" \
    -e "s|^ *@LISTEN@$|        $listen_lines|" \
    -e "s|@SERVER_NAME@|$(escape "$server_name")|" \
    -e "s|@CERT@|$(escape "$cert")|" \
    -e "s|@KEY@|$(escape "$key")|" \
    -e "s|@SITE@|$(escape "$site")|" \
    -e "s|@SERVICES@|$(escape "$services")|" \
    "$here/nginx.conf.in" >"$prefix/nginx.conf.tmp"
mv "$prefix/nginx.conf.tmp" "$prefix/nginx.conf"

nginx -t -q -p "$prefix/" -e stderr -c "$prefix/nginx.conf"
echo "nginx -p $prefix/ -e stderr -c $prefix/nginx.conf"

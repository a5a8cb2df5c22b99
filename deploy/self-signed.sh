#!/usr/bin/env bash
# A self-signed certificate for local use and tests: DIR/cert.pem and DIR/key.pem, for localhost,
# 127.0.0.1, ::1 and each NAME given (a host name or an address). Prints the SHA-256 of its public
# key in base64, which a browser trusts alone with --ignore-certificate-errors-spki-list=HASH.
# Usage: deploy/self-signed.sh DIR [NAME...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: deploy/self-signed.sh DIR [NAME...]" >&2; exit 2; }
dir="$1"
shift
# Long enough for a tester's afternoon, short enough that a copied key soon stops mattering.
valid_days=30

names="DNS:localhost,IP:127.0.0.1,IP:::1"
for name in "$@"; do
  case "$name" in
    localhost | 127.0.0.1 | ::1) ;;
    *[!0-9.]* | "") if [[ "$name" == *:* ]]; then names+=",IP:$name"; else names+=",DNS:$name"; fi ;;
    *) names+=",IP:$name" ;;
  esac
done

mkdir -p "$dir"
umask 077
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days "$valid_days" \
  -subj "/CN=Harrowdusk local origin" -addext "subjectAltName=$names" -addext "extendedKeyUsage=serverAuth" \
  -keyout "$dir/key.pem.tmp" -out "$dir/cert.pem.tmp" 2>/dev/null
chmod 644 "$dir/cert.pem.tmp"
mv "$dir/key.pem.tmp" "$dir/key.pem"
mv "$dir/cert.pem.tmp" "$dir/cert.pem"
openssl x509 -in "$dir/cert.pem" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64

#!/bin/sh
# Writes a throwaway certificate authority and a server certificate for the
# stand-in service into DIR: ca.pem, ca.key, server.pem (leaf followed by the
# CA), server.key. The server certificate names HOST, localhost, 127.0.0.1
# and ::1. Only development and test builds ever trust this CA.
#
#   make-ca.sh DIR [HOST]
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DIR [HOST]" >&2
  exit 2
fi
dir=$1
host=${2:-zrvhub-devstandin-000000.invalid}

mkdir -p "$dir"
work=$(mktemp -d "$dir/.make-ca.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

umask 077
openssl ecparam -name prime256v1 -genkey -noout -out "$work/ca.key" 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out "$work/server.key" 2>/dev/null
umask 022

cat >"$work/ca.ext" <<EXT
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
EXT

cat >"$work/server.ext" <<EXT
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:$host, DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT

openssl req -new -key "$work/ca.key" -subj "/O=ZORVA Works development/CN=devservice throwaway CA" \
  -out "$work/ca.csr"
openssl x509 -req -in "$work/ca.csr" -signkey "$work/ca.key" -days 3650 -sha256 \
  -extfile "$work/ca.ext" -out "$work/ca.pem" 2>/dev/null

openssl req -new -key "$work/server.key" -subj "/O=ZORVA Works development/CN=$host" \
  -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -set_serial "0x$(openssl rand -hex 16)" -days 825 -sha256 \
  -extfile "$work/server.ext" -out "$work/server.leaf.pem" 2>/dev/null
cat "$work/server.leaf.pem" "$work/ca.pem" >"$work/server.pem"

openssl verify -CAfile "$work/ca.pem" "$work/server.leaf.pem" >/dev/null

for f in ca.pem ca.key server.pem server.key; do
  mv -f "$work/$f" "$dir/$f"
done

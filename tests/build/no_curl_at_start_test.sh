#!/bin/sh
# The application opens libcurl on first use: it is not among the libraries the dynamic loader
# maps before main.
#   no_curl_at_start_test.sh path/to/zorva-hub
set -eu
if readelf -d "$1" | grep NEEDED | grep -q 'libcurl'; then
  echo "$1 is linked with libcurl:"
  readelf -d "$1" | grep NEEDED
  exit 1
fi
echo "libcurl is not among the libraries of $1"

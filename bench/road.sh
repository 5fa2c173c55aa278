#!/usr/bin/env bash
# The whole road for a ~200 MB plug-in on loopback, through the headless driver with a real
# keyring: sign in (not timed), then download_product (ticket, download with hashing, the package
# check) and install_product, timed from sending download_product to install_product's answer.
# Against it, in the same run and alternating with it: `curl -o` of the same file from the same
# stand-in service (a fresh ticket's signed link; getting the ticket is not timed). Prints every
# figure, the medians, the ratio, and where the road's time goes (stamps of the driver's output
# lines: the first and last download-progress events and the two answers).
#
#   cmake --preset bench && cmake --build build/bench -j 3 --target road_bench_tools
#   bench/road.sh [BUILD_DIR (build/bench)] [RUNS (3)]
#   ROAD_RATE_MBPS=94 bench/road.sh   # the stand-in sends file bodies at about 94 MB/s, to both
#
# Each run starts from an empty home (nothing staged, nothing installed) that is removed after it;
# at most the package, one staged copy, its installed copy and curl's copy are on disk at once.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  shift
  in_session=1
else
  in_session=0
fi
build=${1:-build/bench}
runs=${2:-3}
origin_host=zrvhub-devstandin-000000.invalid
api_key=sb_publishable_devstandinkey000000000000000000
email=bench@zorvaworks.test
password=bench-password-1

if [ "$in_session" = 0 ]; then
  for tool in tools/hub-invoke/hub-invoke tools/devservice/devservice \
    bench/support/hub-make-plugin-package; do
    [ -x "$build/$tool" ] || { echo "missing $build/$tool: build target road_bench_tools" >&2; exit 1; }
  done
  work=$(mktemp -d)
  export ROAD_BENCH_WORK=$work
  trap 'kill "${service_pid:-0}" 2>/dev/null || true; wait "${service_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

  # About 200 MB on the wire: an 8 MB signed module and 240 resource files of 800 KB of
  # incompressible data, as sample content mostly is.
  mkdir -p "$work/files"
  "$build/bench/support/hub-make-plugin-package" --out "$work/files/road-1.0.0-windows.zip" \
    --cert "$build/codesign/publisher.pem" --key "$build/codesign/publisher.key" \
    --version 1.0.0 --module-bytes 8000000 --resources 240 --resource-bytes 800000 --random-resources 1
  printf 'package: %.1f MB\n' "$(echo "$(stat -c %s "$work/files/road-1.0.0-windows.zip") / 1000000" | bc -l)"

  cat >"$work/seed.json" <<EOF
{
  "api_key": "$api_key",
  "origin": "https://$origin_host",
  "files_dir": "files",
  "settings": {"access_token_ttl": 3600, "link_ttl": 3600},
  "accounts": [{"email": "$email", "password": "$password", "full_name": "Bench"}],
  "products": [{"slug": "road", "name": "Road", "kind": "instrument", "latest_version": "1.0.0",
                "released_at": "2026-01-01T00:00:00Z",
                "artifacts": {"windows": {"file": "road-1.0.0-windows.zip",
                                          "file_name": "Road-1.0.0-Windows.zip"}}}],
  "purchases": [{"email": "$email", "product_slug": "road", "status": "owned"}]
}
EOF
  "$build/tools/devservice/devservice" --seed "$work/seed.json" --tls-dir "$build/devservice-tls" \
    --port 0 --port-file "$work/port" >/dev/null &
  service_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || { echo "the stand-in service did not start" >&2; exit 1; }
  export HUB_DEV_SERVICE_PORT
  HUB_DEV_SERVICE_PORT=$(cat "$work/port")
  scripts/with-headless-session "$work/keyring" bash ${ROAD_BENCH_TRACE:+-x} "$0" --in-session "$build" "$runs"
  exit 0
fi

# ---- inside the session bus with its keyring ----
work=$ROAD_BENCH_WORK
port=$HUB_DEV_SERVICE_PORT
ca=$build/devservice-tls/ca.pem
base=https://$origin_host

# Seconds between two $EPOCHREALTIME stamps.
elapsed() { echo "$2 - $1" | bc -l; }

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

service_curl() {
  curl -sS --fail-with-body --cacert "$ca" --connect-to "$origin_host:443:127.0.0.1:$port" \
    -H "apikey: $api_key" "$@"
}

# The signed link of a fresh ticket, as the application gets it.
signed_link() {
  local token
  token=$(service_curl -H 'Content-Type: application/json' \
    -d "{\"email\":\"$email\",\"password\":\"$password\"}" \
    "$base/auth/v1/token?grant_type=password" | jq -r .access_token)
  service_curl -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
    -d '{"product_slug":"road","platform":"windows"}' "$base/functions/v1/download" | jq -r .url
}

# Reads the driver's stamped lines until the answer with id $1, keeping them in $log.
await_answer() {
  local line
  while IFS= read -r line <&"${HUB[0]}"; do
    printf '%s\n' "$line" >>"$log"
    if [[ ${line#* } == "{\"id\":$1,"* ]]; then
      answer=${line#* }
      answered=${line%% *}
      return 0
    fi
  done
  echo "hub-invoke ended before answering request $1: $(cat "$work/hub-invoke.err")" >&2
  exit 1
}

expect_ok() {
  [[ $answer == *'"ok":'* ]] || { echo "$1 failed: $answer" >&2; exit 1; }
}

road() {
  local home=$work/home
  log=$work/road.log
  rm -rf "$home" "$log"
  mkdir -p "$home"
  coproc HUB {
    env -u https_proxy -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
      HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" APPDATA="$home/roaming" LOCALAPPDATA="$home/local" \
      ProgramFiles="$home/programs" "$build/tools/hub-invoke/hub-invoke" 2>"$work/hub-invoke.err" |
      # Each line stamped as it arrives, so that a slow reader here skews no figure.
      perl -MTime::HiRes=time -ne 'BEGIN { $| = 1 } printf "%.6f %s", time, $_'
  }
  echo "{\"cmd\":\"sign_in\",\"args\":{\"email\":\"$email\",\"password\":\"$password\"}}" >&"${HUB[1]}"
  await_answer 1
  expect_ok sign_in

  local start sent_install answered_download answered_install sha
  start=$EPOCHREALTIME
  echo '{"cmd":"download_product","args":{"productSlug":"road"}}' >&"${HUB[1]}"
  await_answer 2
  answered_download=$answered
  expect_ok download_product
  [[ $answer =~ \"sha256\":\"([0-9a-f]{64})\" ]] || { echo "no sha256 in $answer" >&2; exit 1; }
  sha=${BASH_REMATCH[1]}
  sent_install=$EPOCHREALTIME
  echo "{\"cmd\":\"install_product\",\"args\":{\"productSlug\":\"road\",\"productKind\":\"instrument\",\"sha256\":\"$sha\"}}" >&"${HUB[1]}"
  await_answer 3
  answered_install=$answered
  expect_ok install_product
  # End of input: the driver finishes and exits.
  local input=${HUB[1]}
  exec {input}>&-
  wait "$HUB_PID" || true

  local first_progress last_progress
  first_progress=$(awk '/"download:\/\/progress"/ { print $1; exit }' "$log")
  last_progress=$(awk '/"download:\/\/progress"/ { stamp = $1 } END { print stamp }' "$log")
  road_total=$(elapsed "$start" "$answered_install")
  part_ticket=$(elapsed "$start" "$first_progress")
  part_download=$(elapsed "$first_progress" "$last_progress")
  part_check=$(elapsed "$last_progress" "$answered_download")
  part_install=$(elapsed "$sent_install" "$answered_install")
  rm -rf "$home" "$log"
}

curl_alone() {
  local url
  url=$(signed_link)
  rm -f "$work/curl.zip"
  local start end
  start=$EPOCHREALTIME
  curl -sS --fail --cacert "$ca" --connect-to "$origin_host:443:127.0.0.1:$port" \
    -o "$work/curl.zip" "$url"
  end=$EPOCHREALTIME
  curl_total=$(elapsed "$start" "$end")
  rm -f "$work/curl.zip"
}

# A home connection's speed: every file body in 1 MiB pieces, each after a pause that holds the
# rate near ROAD_RATE_MBPS (MB/s), for the road and for curl alike.
if [ -n "${ROAD_RATE_MBPS:-}" ]; then
  pause_ms=$(( (1048576 * 1000 + ROAD_RATE_MBPS * 500000) / (ROAD_RATE_MBPS * 1000000) ))
  service_curl -H 'Content-Type: application/json' \
    -d "{\"path\":\"/storage/v1/object/sign/*\",\"chunk_bytes\":1048576,\"chunk_delay_ms\":$pause_ms,\"times\":0}" \
    "$base/__admin/fault" >/dev/null
  echo "stand-in throttle: 1 MiB pieces, ${pause_ms} ms apart (about ${ROAD_RATE_MBPS} MB/s)"
fi

roads=() curls=() tickets=() downloads=() checks=() installs=()
for run in $(seq 1 "$runs"); do
  road
  curl_alone
  roads+=("$road_total") curls+=("$curl_total") tickets+=("$part_ticket")
  downloads+=("$part_download") checks+=("$part_check") installs+=("$part_install")
  printf 'run %d: road %.3f s (to first progress %.3f, download+hash %.3f, package check %.3f, install %.3f); curl -o %.3f s\n' \
    "$run" "$road_total" "$part_ticket" "$part_download" "$part_check" "$part_install" "$curl_total"
done
road_median=$(median "${roads[@]}")
curl_median=$(median "${curls[@]}")
if [ -n "${ROAD_RATE_MBPS:-}" ]; then goal="goal at most 1.35 at about 94 MB/s"; else goal="on loopback"; fi
printf 'median: road %.3f s, curl -o %.3f s, ratio %.2f (%s)\n' \
  "$road_median" "$curl_median" "$(echo "$road_median / $curl_median" | bc -l)" "$goal"
checks_installs=()
for i in "${!checks[@]}"; do checks_installs+=("$(echo "${checks[$i]} + ${installs[$i]}" | bc -l)"); done
printf 'median package check + install: %.3f s (goal on loopback: under 0.6 s)\n' "$(median "${checks_installs[@]}")"
printf 'median parts: to first progress %.3f s, download+hash %.3f s, package check %.3f s, install %.3f s\n' \
  "$(median "${tickets[@]}")" "$(median "${downloads[@]}")" "$(median "${checks[@]}")" "$(median "${installs[@]}")"

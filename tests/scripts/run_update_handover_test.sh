#!/bin/sh
# scripts/run after the Hub has handed over to the update installer of the stand-in's feed. The
# installer runs detached and may write its record only after the Hub has ended: scripts/run waits
# for it and then says where the hand-over went. The headless driver stands in for the window and
# asks for the update; the stand-in's own installer runs, and the rename that makes its record
# waits (an `mv` ahead on PATH) until the driver has ended.
#
#   run_update_handover_test.sh SOURCE_DIR BUILD_DIR HUB_INVOKE
set -u
src=$1
build=$2
hub_invoke=$3
work=$(mktemp -d)
run_pid=
# Every process started from here carries this test's own mark, whoever started it.
mark="HUB_HANDOVER_TEST_MARK=$$-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
marked() {
  grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}
cleanup() {
  : >"$work/release"
  [ -n "$run_pid" ] && kill -TERM "$run_pid" 2>/dev/null && wait "$run_pid"
  leftover=$(marked)
  # shellcheck disable=SC2086
  [ -n "$leftover" ] && kill -KILL $leftover 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- scripts/run said:"
  cat "$work/run.err"
  echo "--- the driver answered:"
  cat "$work/run.out"
  exit 1
}
driver_runs() {
  for pid in $(marked); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = hub-invoke ] && return 0
  done
  return 1
}

mkdir -p "$work/bin" "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
cat >"$work/bin/mv" <<EOF
#!/bin/sh
case "\$*" in
  *installer-ran*)
    : >"$work/held"
    for _ in \$(seq 1 1200); do
      [ -e "$work/release" ] && break
      sleep 0.1
    done ;;
esac
exec /bin/mv "\$@"
EOF
chmod +x "$work/bin/mv"

echo '{"cmd":"install_hub_update"}' >"$work/in"
env -i PATH="$work/bin:$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  HUB_RUN_BUILD=0 HUB_RUN_BUILD_DIR="$build" HUB_RUN_DIR="$work/run" HUB_RUN_PROGRAM="$hub_invoke" \
  HUB_DEV_UPDATE_MARKER_DIR="$work/update-runs" "$mark" "$src/scripts/run" <"$work/in" \
  >"$work/run.out" 2>"$work/run.err" &
run_pid=$!

# The installer has come to its record and the driver has ended: only now may the record appear.
for _ in $(seq 1 1200); do
  [ -e "$work/held" ] && ! driver_runs && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
[ -e "$work/held" ] || fail "the installer never came to writing its record"
driver_runs && fail "the driver still runs after handing over"
: >"$work/release"
wait "$run_pid"
status=$?
run_pid=
[ "$status" -eq 0 ] || fail "scripts/run ended with $status"
said="The Hub handed over to the update installer, which recorded in $work/update-runs/installer-ran:"
said="$said ZORVA Hub 0.2.0 installer ran with: --passive"
grep -qxF "$said" "$work/run.err" || fail "scripts/run did not say where the hand-over went: $said"
exit 0

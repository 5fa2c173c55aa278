#!/bin/sh
# scripts/bootstrap while another package install holds a lock: it says that it waits, and the
# real apt-get goes on once the lock is free instead of giving up at once. apt works on a package
# tree of this test's own (APT_CONFIG), never on the machine's, and the lock is a real POSIX
# record lock like apt's and dpkg's. The tree has no package sources, so apt-get fails after the
# lock, and each case names that failure: the sign that apt-get got past the lock.
#
#   bootstrap_waits_for_package_lock_test.sh SOURCE_DIR
set -u
src=$1
. "$(dirname "$0")/../support/patience.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: apt-get works on a package tree only as root"
  exit 77
fi
work=$(mktemp -d)
holder=
boot=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -n "$boot" ] && kill "$boot" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- scripts/bootstrap said:"
  cat "$work/out"
  exit 1
}
said_waiting_or_ended() {
  grep -q "waiting" "$work/out" || ! kill -0 "$boot" 2>/dev/null
}

tree=$work/tree
mkdir -p "$tree/dpkg/info" "$tree/dpkg/updates" "$tree/lists/partial" "$tree/cache/archives/partial" \
  "$tree/state" "$tree/log" "$tree/conf.d" "$tree/sources.list.d" "$tree/preferences.d" "$tree/trusted.gpg.d" \
  "$work/bin"
: >"$tree/dpkg/status"
# apt only finds bookworm-backports "listed", so the bootstrap adds no source of its own.
echo "# bookworm-backports" >"$tree/sources.list"
cat >"$work/apt.conf" <<EOF
Dir::State "$tree/state/";
Dir::State::status "$tree/dpkg/status";
Dir::State::Lists "$tree/lists/";
Dir::Cache "$tree/cache/";
Dir::Log "$tree/log/";
Dir::Etc::main "$work/apt.conf";
Dir::Etc::parts "$tree/conf.d/";
Dir::Etc::sourcelist "$tree/sources.list";
Dir::Etc::sourceparts "$tree/sources.list.d/";
Dir::Etc::preferences "$tree/preferences";
Dir::Etc::preferencesparts "$tree/preferences.d/";
Dir::Etc::trustedparts "$tree/trusted.gpg.d/";
Dir::Bin::dpkg "/bin/false";
APT::Sandbox::User "root";
EOF
# An osslsigncode too old for the bootstrap, which then takes it from bookworm-backports.
printf '#!/bin/sh\necho "osslsigncode 2.5, using:"\n' >"$work/bin/osslsigncode"
chmod +x "$work/bin/osslsigncode"

# case | lock held (in the test's tree) | dpkg database (the test's own is empty: every package
# is missing) | PATH | how apt-get fails once it has the lock
while IFS='|' read -r name lock admindir path after_lock; do
  : >"$work/out"
  rm -f "$work/held"
  perl -MFcntl -e '
    open(my $fh, ">>", $ARGV[0]) or die "$ARGV[0]: $!";
    my $lock = pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0);
    fcntl($fh, F_SETLK, $lock) or die "lock: $!";
    open(my $held, ">", $ARGV[1]) or die; close($held);
    sleep;' "$tree/$lock" "$work/held" &
  holder=$!
  eventually test -e "$work/held" || fail "$name: the test could not take $lock"

  env LC_ALL=C APT_CONFIG="$work/apt.conf" DPKG_ADMINDIR="$admindir" PATH="$path" "$src/scripts/bootstrap" \
    >"$work/out" 2>&1 &
  boot=$!
  eventually said_waiting_or_ended
  grep -q "^bootstrap: waiting .*process $holder (perl) holds $tree/$lock" "$work/out" ||
    fail "$name: bootstrap did not say that it waits for process $holder, which holds $lock"
  if [ "$name" = backports_install_waits_for_dpkg ] && grep -q "^bootstrap: installing" "$work/out"; then
    fail "$name: this machine lacks packages of the bootstrap (run scripts/bootstrap first)"
  fi

  kill "$holder"
  wait "$holder" 2>/dev/null
  holder=
  wait "$boot"
  boot=
  grep -q "Could not get lock" "$work/out" && fail "$name: apt-get gave up on a lock"
  grep -q "$after_lock" "$work/out" || fail "$name: apt-get did not go on once $lock was free"
done <<EOF
install_waits_for_dpkg|dpkg/lock-frontend|$tree/dpkg|$PATH|Unable to locate package
update_waits_for_the_package_lists|lists/lock|$tree/dpkg|$PATH|Unable to locate package
backports_install_waits_for_dpkg|dpkg/lock-frontend|/var/lib/dpkg|$work/bin:$PATH|'bookworm-backports' is invalid
EOF
exit 0

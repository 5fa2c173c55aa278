# Sourced by the shell tests: how they wait for what happens outside them (a process, a window, a
# line in a log). `eventually COMMAND...` runs the command until it succeeds and gives up (status
# 1) only after PATIENCE seconds, far beyond what a passing run takes even on a machine many times
# slower than a developer's; patience.hpp says the same for the C++ tests.
PATIENCE=120

eventually() {
  _give_up=$(($(date +%s) + PATIENCE))
  until "$@"; do
    [ "$(date +%s)" -lt "$_give_up" ] || return 1
    sleep 0.1
  done
}

#!/bin/sh
# Runs one test program with a HOME and XDG folders of its own, removed when it ends: what the
# program (or Qt, Mesa and the QML disk cache under it) writes there never reaches the user's.
#   run_with_own_home.sh PROGRAM [ARGS...]
root=$(mktemp -d "${TMPDIR:-/tmp}/velorin-test.XXXXXX") || exit 1
mkdir -p "$root/home" "$root/cache" "$root/config" "$root/data" "$root/state" "$root/runtime" || exit 1
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" \
    XDG_DATA_HOME="$root/data" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
status=0
wait "$child" || status=$?
# a signal ends the wait early: wait for the program itself
while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
rm -rf "$root"
exit "$status"

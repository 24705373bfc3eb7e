#!/bin/sh
# Runs bench_sync --url and bench_sync_limit against one bench_sync_server, turn about, and
# prints min/median/max of the limit's seconds and, for each of bench_sync's first copy,
# incremental, forced and added_off sync, its seconds, longest UI-loop stall (and how much of it the loop's
# thread spent running), MB written, then bench_sync's peak memory and the ratio of the first
# copy's median to the limit's.
#   bench/sync/compare_with_limit.sh [BUILD_DIR] [RUNS] [SONGS] [open-subsonic]
# "open-subsonic" (or OPEN_SUBSONIC=1) has the server announce OpenSubsonic, so bench_sync reads
# its library pages in JSON, and so does the limit program: both wait for the same pages.
set -eu
build=${1:-build/release}
runs=${2:-5}
songs=${3:-100000}
server_flags=
limit_flags=
if [ "${4:-}" = open-subsonic ] || [ "${OPEN_SUBSONIC:-0}" = 1 ]; then
    server_flags=--open-subsonic
    limit_flags=--json
fi
bin=$build/bench
work=$(mktemp -d)
trap 'exec 3>&-; wait; rm -rf "$work"' EXIT

# The server stops when this script closes its standard input (fd 3), or after an hour.
mkfifo "$work/in"
"$bin/bench_sync_server" --songs "$songs" --seconds 3600 $server_flags < "$work/in" > "$work/server.out" &
exec 3> "$work/in"
i=0
while ! grep -q '^url=' "$work/server.out" 2>/dev/null; do
    i=$((i + 1)); [ $i -le 600 ] || { echo "server did not start" >&2; exit 1; }
    sleep 0.1
done
url=$(sed -n 's/^url=//p' "$work/server.out")

r=1
while [ $r -le "$runs" ]; do
    "$bin/bench_sync" --url "$url" --user ann --password bench-pass | tee -a "$work/sync.out"
    "$bin/bench_sync_limit" --url "$url" --songs "$songs" --runs 1 $limit_flags | tee -a "$work/limit.out"
    r=$((r + 1))
done

stats() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "none"; exit } printf "min=%.2f median=%.2f max=%.2f n=%d\n", v[1], v[int((NR + 1) / 2)], v[NR], NR }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f", v[int((NR + 1) / 2)] }'; }
# One figure of one kind of sync from bench_sync's "sync=<kind> ..." lines.
figure() { sed -n "/^sync=$1 /s/.* $2=\([0-9.]*\).*/\1/p" "$work/sync.out"; }
echo "songs=$songs runs=$runs load=$(cut -d' ' -f1-3 /proc/loadavg)"
for kind in first incremental forced added_off; do
    echo "${kind}_seconds    $(figure $kind seconds | stats)"
    echo "${kind}_ui_stall_ms $(figure $kind longest_ui_stall_ms | stats)"
    echo "${kind}_ui_busy_ms  $(figure $kind longest_ui_busy_ms | stats)"
    echo "${kind}_written_mb $(figure $kind written_mb | stats)"
done
# At the end of each sync (the benchmark's own checks afterwards are left out).
echo "peak_rss_mb      $(sed -n '/^sync=/s/.* peak_rss_mb=\([0-9.]*\).*/\1/p' "$work/sync.out" | stats)"
echo "limit_seconds    $(sed -n 's/^run=.* seconds=\([0-9.]*\).*/\1/p' "$work/limit.out" | stats)"
first=$(figure first seconds | median)
limit=$(sed -n 's/^run=.* seconds=\([0-9.]*\).*/\1/p' "$work/limit.out" | median)
echo "ratio_of_medians $(awk -v a="$first" -v b="$limit" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"

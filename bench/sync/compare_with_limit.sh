#!/bin/sh
# Runs bench_sync --url and bench_sync_limit against one bench_sync_server for each library size,
# turn about, and prints min/median/max of the limit's seconds and, for each of bench_sync's
# first copy, incremental, forced and added_off sync, its seconds, longest UI-loop stall (and
# how much of it the loop's thread spent running), MB handed to write calls (written) and MB of
# them that reached storage (stored), then bench_sync's peak memory, the first copy's playlist
# step, its written and stored MB per 1,000 songs and the ratio of the first copy's median to
# the limit's; then the limit with the program's list indexes built on the rows it stored (the
# limit the verdict takes: a first copy is done only once those indexes exist), and the first
# copy's ratio to that. The server holds 20 playlists of 200 songs (PLAYLISTS, PLAYLIST_SONGS).
#   bench/sync/compare_with_limit.sh [BUILD_DIR] [RUNS] [SONGS...] [open-subsonic]
# Exits 1 when a first copy's median takes more than its allowance: 1.2 times the limit with the
# list indexes, and at 10,000 songs or fewer that limit plus 0.35 s (the album, artist and
# playlist steps that follow the songs weigh most on a small library); when the first copy's
# stored MB per song grow by more than a quarter from the smallest size to the largest; when its
# written MB per song grow by more than a tenth from the smallest size of 100,000 songs or more
# to the largest (below that the temporary files of a copy stay in memory and the index sorts
# need no file at all); when the first copy's playlist step (the same playlists at every size)
# takes more than a fifth longer at the largest size than at the smallest; or when a
# round of bench_sync failed its own limits (memory, UI stalls). "open-subsonic" (or
# OPEN_SUBSONIC=1) has the server announce OpenSubsonic, so bench_sync reads its library pages
# in JSON, and so does the limit program: both wait for the same pages. SYNC_PROGRAM names
# another bench_sync (an earlier build, for a comparison); OLD_SYNC_PROGRAM names one more that
# runs in the same rounds, whose first copies are reported beside (old_*), outside the verdict.
# CPUS (a taskset list, e.g. 0-5) keeps the server, bench_sync and the limit on those cores, so
# that other work on a shared machine takes no core from either side.
set -eu
build=${1:-build/release}
runs=${2:-5}
[ $# -ge 2 ] && shift 2 || shift $#
sizes=
server_flags=
limit_flags=
[ "${OPEN_SUBSONIC:-0}" = 1 ] && { server_flags=--open-subsonic; limit_flags=--json; }
for arg in "$@"; do
    if [ "$arg" = open-subsonic ]; then
        server_flags=--open-subsonic
        limit_flags=--json
    else
        sizes="$sizes $arg"
    fi
done
sizes=${sizes:-100000}
playlists=${PLAYLISTS:-20}
playlist_songs=${PLAYLIST_SONGS:-200}
# Written MB per song are compared from this size on.
written_from=100000
bin=$build/bench
sync_program=${SYNC_PROGRAM:-$bin/bench_sync}
pin=
[ -n "${CPUS:-}" ] && pin="taskset -c $CPUS"
work=$(mktemp -d)
trap 'exec 3>&-; wait; rm -rf "$work"' EXIT

stats() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "none"; exit } printf "min=%.2f median=%.2f max=%.2f n=%d\n", v[1], v[int((NR + 1) / 2)], v[NR], NR }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f", v[int((NR + 1) / 2)] }'; }

failed=0
# Per 1,000 songs: stored at the smallest and largest size, written at the smallest size from
# $written_from and at the largest; the first copy's playlist step at the smallest and largest.
first_stored=
last_stored=
first_written=
last_written=
first_playlists=
last_playlists=
for songs in $sizes; do
    # The server stops when this script closes its standard input (fd 3), or after an hour.
    rm -f "$work/in" "$work/server.out" "$work/sync.out" "$work/limit.out" "$work/old.out"
    mkfifo "$work/in"
    $pin "$bin/bench_sync_server" --songs "$songs" --seconds 3600 --playlists "$playlists" --playlist-songs "$playlist_songs" \
        $server_flags < "$work/in" > "$work/server.out" &
    exec 3> "$work/in"
    i=0
    while ! grep -q '^url=' "$work/server.out" 2>/dev/null; do
        i=$((i + 1)); [ $i -le 600 ] || { echo "server did not start" >&2; exit 1; }
        sleep 0.1
    done
    url=$(sed -n 's/^url=//p' "$work/server.out")

    r=1
    while [ $r -le "$runs" ]; do
        $pin "$sync_program" --url "$url" --user ann --password bench-pass > "$work/round.out" 2>&1 || {
            echo "round $r: bench_sync exited $? ($(tail -n 1 "$work/round.out"))"
            failed=1
        }
        cat "$work/round.out" >> "$work/sync.out"
        $pin "$bin/bench_sync_limit" --url "$url" --songs "$songs" --runs 1 $limit_flags >> "$work/limit.out"
        if [ -n "${OLD_SYNC_PROGRAM:-}" ]; then
            $pin "$OLD_SYNC_PROGRAM" --url "$url" --user ann --password bench-pass >> "$work/old.out" 2>&1 || true
        fi
        r=$((r + 1))
    done
    exec 3>&-
    wait

    # One figure of one kind of sync from bench_sync's "sync=<kind> ..." lines.
    figure() { sed -n "/^sync=$1 /s/.* $2=\([0-9.]*\).*/\1/p" "$work/sync.out"; }
    echo "songs=$songs runs=$runs load=$(cut -d' ' -f1-3 /proc/loadavg)"
    for kind in first incremental forced added_off; do
        echo "${kind}_seconds    $(figure $kind seconds | stats)"
        echo "${kind}_ui_stall_ms $(figure $kind longest_ui_stall_ms | stats)"
        echo "${kind}_ui_busy_ms  $(figure $kind longest_ui_busy_ms | stats)"
        echo "${kind}_written_mb $(figure $kind written_mb | stats)"
        echo "${kind}_stored_mb  $(figure $kind stored_mb | stats)"
    done
    # At the end of each sync (the benchmark's own checks afterwards are left out).
    echo "peak_rss_mb      $(sed -n '/^sync=/s/.* peak_rss_mb=\([0-9.]*\).*/\1/p' "$work/sync.out" | stats)"
    echo "limit_seconds    $(sed -n 's/^run=.* seconds=\([0-9.]*\).*/\1/p' "$work/limit.out" | stats)"
    # The first copy's phase_seconds, after its seconds: "songs=… albums=… artists=… playlists=…".
    playlist_step=$(figure first playlists | median)
    echo "first_playlists_seconds $(figure first playlists | stats)"
    written=$(figure first written_mb | median | awk -v n="$songs" '{ printf "%.2f", $1 * 1000 / n }')
    stored=$(figure first stored_mb | median | awk -v n="$songs" '{ printf "%.2f", $1 * 1000 / n }')
    echo "first_written_mb_per_1000_songs $written"
    echo "first_stored_mb_per_1000_songs $stored"
    [ -n "$first_stored" ] || first_stored=$stored
    last_stored=$stored
    if [ "$songs" -ge "$written_from" ]; then
        [ -n "$first_written" ] || first_written=$written
        last_written=$written
    fi
    [ -n "$first_playlists" ] || first_playlists=$playlist_step
    last_playlists=$playlist_step
    first=$(figure first seconds | median)
    limit=$(sed -n 's/^run=.* seconds=\([0-9.]*\).*/\1/p' "$work/limit.out" | median)
    ratio=$(awk -v a="$first" -v b="$limit" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "none" }')
    echo "ratio_of_medians $ratio"
    # The verdict's limit: the limit's own work and the program's list indexes built on its rows.
    indexed=$(sed -n 's/^run=.* seconds=\([0-9.]*\) list_index_seconds=\([0-9.]*\).*/\1 \2/p' "$work/limit.out" | awk '{ print $1 + $2 }')
    indexed_median=$(echo "$indexed" | median)
    echo "limit_with_list_indexes_seconds $(echo "$indexed" | stats)"
    echo "ratio_to_limit_with_list_indexes $(awk -v a="$first" -v b="$indexed_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "none" }')"
    allowance=$(awk -v b="$indexed_median" -v n="$songs" 'BEGIN { if (b == "" || b <= 0) print "none"; else printf "%.2f", n <= 10000 ? b + 0.35 : b * 1.2 }')
    verdict=$(awk -v a="$first" -v l="$allowance" 'BEGIN { print (l != "none" && a != "" && a <= l) ? "within" : "over" }')
    echo "first_copy_against_allowance $first s of $allowance s ($verdict)"
    if [ -n "${OLD_SYNC_PROGRAM:-}" ]; then
        old() { sed -n "/^sync=first /s/.* $1=\([0-9.]*\).*/\1/p" "$work/old.out"; }
        echo "old_first_seconds $(old seconds | stats)"
        echo "old_first_written_mb $(old written_mb | stats)"
        echo "old_first_stored_mb $(old stored_mb | stats)"
        echo "old_first_playlists_seconds $(old playlists | stats)"
        echo "old_peak_rss_mb  $(sed -n '/^sync=/s/.* peak_rss_mb=\([0-9.]*\).*/\1/p' "$work/old.out" | stats)"
        echo "old_ratio_of_medians $(old seconds | median | awk -v b="$limit" '{ if (b > 0) printf "%.2f", $1 / b; else print "none" }')"
    fi
    [ "$verdict" = within ] || failed=1
done
# growth NAME FIRST LAST LIMIT: says how much LAST grew over FIRST; fails past LIMIT (a ratio).
growth() {
    verdict=$(awk -v a="$2" -v b="$3" -v l="$4" 'BEGIN { if (a == "" || b == "" || a <= 0) print "none"; else printf "%.2f %s", b / a, (b <= a * l) ? "within" : "over" }')
    echo "$1 $2 -> $3: ratio $verdict (limit $4)"
    case $verdict in *over) failed=1 ;; esac
}
growth stored_mb_per_1000_songs_growth "$first_stored" "$last_stored" 1.25
[ -z "$first_written" ] || growth written_mb_per_1000_songs_growth_from_$written_from "$first_written" "$last_written" 1.10
if [ -n "$first_playlists" ]; then
    growth first_playlists_seconds_growth "$first_playlists" "$last_playlists" 1.20
fi
[ "$failed" = 0 ] && echo PASS || echo FAIL
exit "$failed"

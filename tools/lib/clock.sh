# Wall and CPU time of the steps of a script (sourced by tools/run-tests and .ci/run).
clock() { date +%s; }
minutes() { printf '%dm%02ds' $(( $1 / 60 )) $(( $1 % 60 )); }
# CPU seconds (user + system) of every finished child so far: on a shared machine a fairer
# measure of a build's cost than its wall time.
# Sets $cpu; `times` must run in this shell, not in a pipe or $(...), to see its children.
_clock_cpu_file=$(mktemp)
trap 'rm -f "$_clock_cpu_file"' EXIT
child_cpu() {
  times > "$_clock_cpu_file"
  cpu=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%d", s }' "$_clock_cpu_file")
}

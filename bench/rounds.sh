# What bench/run and bench/nbd share: timing one contender, the shuffled rounds
# of all of them, and the medians. The script that sources this sets `times`
# (the folder of the records) and `runs` (the timed rounds); it may define
# `prepare NAME`, run untimed before each contender, and set `rss_file`, the
# file its contenders' /usr/bin/time appends peak resident sets (KiB) to.

now() { echo "${EPOCHREALTIME/,/.}"; }

# time_one NAME RECORD: runs contender NAME and, when RECORD is 1, appends its
# wall time (and, with rss_file, its largest peak resident set) to the records.
time_one() {
  local name=$1 record=$2 start end
  if declare -F prepare >/dev/null; then prepare "$name"; fi
  [ -z "${rss_file:-}" ] || : > "$rss_file"
  start=$(now)
  "$name"
  end=$(now)
  [ "$record" = 1 ] || return 0
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >> "$times/$name"
  [ -z "${rss_file:-}" ] || sort -g "$rss_file" | tail -n 1 >> "$times/$name.rss"
}

# rounds NAME...: a warm-up round, then the timed rounds in shuffled orders.
rounds() {
  local round name
  echo "Warm-up round: $*"
  for name in "$@"; do time_one "$name" 0; done
  for ((round = 1; round <= runs; ++round)); do
    echo "Round $round of $runs"
    for name in $(printf '%s\n' "$@" | shuf); do time_one "$name" 1; done
  done
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

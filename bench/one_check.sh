#!/bin/bash
# The one-check run and the report's instructions per order, for bench/run_bench.sh.
#
#   bench/one_check.sh BUILD WORK [RUNS [BEFORE]]
#
# one-check: `pgw52 run --mode post --destination MetaFile` of one order, each
# run on a fresh copy of a one-order database filled as the benchmark fills
# them, timed as a whole command by pgw52_bench_time; the median of RUNS runs
# (default 20) with the font cache of the benchmark's own (filled by a first
# run, not timed), and the median of RUNS/4 runs with no cache that can be kept;
# also the shared objects the run maps (the dynamic loader's own count) and,
# when valgrind is there, its instructions.
# BEFORE, another build folder holding pgw52 (another commit): each run of
# BUILD is paired with one of BEFORE, alternated, and both are reported, so
# that a loaded machine weighs on both alike.
# instructions: when valgrind is there, callgrind counts a print-only run of N
# and of 2N orders (N = 50); the difference over N gives the instructions an
# order costs, of the whole run and of the report's part (ReportEngine::place,
# the layout of one order's check and voucher).
set -euo pipefail

BUILD=$1
WORK=$2
RUNS=${3:-20}
BEFORE=${4:-}
PGW52=$BUILD/pgw52
FILL=$BUILD/bench/pgw52_bench_fill
TIMER=$BUILD/bench/pgw52_bench_time
RUN_AS=(--user tesorero --application TESORERIA --company EMP01)
dir=$WORK/one-check
mkdir -p "$dir/tmp"
export TMPDIR=$dir/tmp  # the run's page folder beside its database, as in the other cases

fill() {  # fill DB N [--posted]
  "$PGW52" init --db "$1" >/dev/null
  "$FILL" --db "$1" --orders "$2" --selection "${1%.db}.txt" "${@:3}"
}

median() { sort -n | awk '{v[NR] = $1} END {printf "%.1f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# one_command PROGRAM RUN CACHE_HOME [WRAPPER...]: the one-check run of PROGRAM in folder RUN.
one_command() {
  local program=$1 run=$2 cache=$3
  mkdir -p "$run/out"
  cp "$dir/one.db" "$run/db.db"
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG= XDG_CACHE_HOME=$cache "${@:4}" "$program" run --db "$run/db.db" \
    --orders "$dir/one.txt" --mode post --destination MetaFile --tmpfile "$run/out/c" "${RUN_AS[@]}" \
    >"$run/stdout.txt" 2>"$run/stderr.txt" || { echo "one-check run failed: $(tail -3 "$run/stderr.txt")" >&2; exit 1; }
  grep -q "errores en el registro RRU: 0$" "$run/stderr.txt" || { echo "one-check run not clean: $(tail -3 "$run/stderr.txt")" >&2; exit 1; }
}

# one_run PROGRAM I CACHE_HOME: prints the run's milliseconds.
one_run() {
  one_command "$1" "$dir/run.$2" "$3" "$TIMER" "$dir/run.$2/time.txt"
  awk '{printf "%.2f\n", $1 * 1000}' "$dir/run.$2/time.txt"
}

# measure PROGRAM LABEL: the shared objects the one-check run of PROGRAM maps and its instructions.
measure() {
  local mapped instructions=""
  mapped=$(one_command "$1" "$dir/run.ld.$2" "$dir/cache" env LD_DEBUG=files 2>&1 >/dev/null;
           grep -c "generating link map" "$dir/run.ld.$2/stderr.txt")
  if command -v valgrind >/dev/null; then
    one_command "$1" "$dir/run.cg.$2" "$dir/cache" valgrind --tool=callgrind \
      --callgrind-out-file="$dir/run.cg.$2/callgrind.out"
    instructions=$(callgrind_annotate "$dir/run.cg.$2/callgrind.out" 2>/dev/null |
      awk '/PROGRAM TOTALS/ {gsub(",", "", $1); printf ", %.1f M instructions", $1 / 1e6}')
  fi
  echo "one-check run of $1: $mapped shared objects mapped (the program's own included)$instructions"
}

fill "$dir/one.db" 1
one_run "$PGW52" warm "$dir/cache" >/dev/null
: >"$dir/no-cache"  # a cache home that is a file: no cache can be read or written there
if [ -z "$BEFORE" ]; then
  cached=$(for ((i = 0; i < RUNS; i++)); do sync; one_run "$PGW52" "c$i" "$dir/cache"; done | median)
  uncached=$(for ((i = 0; i < (RUNS + 3) / 4; i++)); do sync; one_run "$PGW52" "u$i" "$dir/no-cache"; done | median)
  echo "one-check run (1 order, post, MetaFile): median ${cached} ms of $RUNS runs; ${uncached} ms with no font cache"
  measure "$PGW52" run
else
  # pairs I CACHE COUNT: COUNT alternated pairs, the one of BEFORE first in
  # odd pairs; prints "BEFORE_MS AFTER_MS" a line.
  pairs() {
    local i a b
    for ((i = 0; i < $3; i++)); do
      sync
      if ((i % 2)); then
        a=$(one_run "$BEFORE/pgw52" "b$1$i" "$2"); b=$(one_run "$PGW52" "a$1$i" "$2")
      else
        b=$(one_run "$PGW52" "a$1$i" "$2"); a=$(one_run "$BEFORE/pgw52" "b$1$i" "$2")
      fi
      echo "$a $b"
    done
  }
  one_run "$BEFORE/pgw52" warm-before "$dir/cache" >/dev/null
  report() {  # report LABEL PAIRS_FILE
    printf "%s: before median %s ms (%s-%s), after median %s ms (%s-%s), after/before median of the pairs %s\n" "$1" \
      "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f1 "$2" | sort -n | head -1)" "$(cut -d' ' -f1 "$2" | sort -n | tail -1)" \
      "$(cut -d' ' -f2 "$2" | median)" "$(cut -d' ' -f2 "$2" | sort -n | head -1)" "$(cut -d' ' -f2 "$2" | sort -n | tail -1)" \
      "$(awk '{printf "%.3f\n", $2 / $1}' "$2" | sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')"
  }
  pairs c "$dir/cache" "$RUNS" >"$dir/pairs-cached.txt"
  pairs u "$dir/no-cache" $(((RUNS + 3) / 4)) >"$dir/pairs-uncached.txt"
  report "one-check run, $RUNS alternated pairs, font cache" "$dir/pairs-cached.txt"
  report "one-check run, $(((RUNS + 3) / 4)) alternated pairs, no font cache" "$dir/pairs-uncached.txt"
  measure "$BEFORE/pgw52" before
  measure "$PGW52" after
  exit 0
fi

command -v valgrind >/dev/null || { echo "instructions per order: valgrind is not installed"; exit 0; }
n=50
# count N: prints "TOTAL PLACE" instructions of a print-only run of N orders.
count() {
  local db=$dir/print$1.db run=$dir/cg$1
  [ -e "$db" ] || fill "$db" "$1" --posted
  mkdir -p "$run/out"
  cp "$db" "$run/db.db"
  XDG_CACHE_HOME=$dir/cache valgrind --tool=callgrind --callgrind-out-file="$run/callgrind.out" "$PGW52" run \
    --db "$run/db.db" --orders "${db%.db}.txt" --mode print --destination MetaFile --tmpfile "$run/out/c" \
    "${RUN_AS[@]}" </dev/null >/dev/null 2>"$run/stderr.txt"
  callgrind_annotate --inclusive=yes "$run/callgrind.out" 2>/dev/null | awk '
    /PROGRAM TOTALS/ {gsub(",", "", $1); total = $1}
    /pgw52::ReportEngine::place\(int\)/ {gsub(",", "", $1); if (place == "") place = $1}
    END {print total, place == "" ? 0 : place}'
}
read -r t1 p1 < <(count $n)
read -r t2 p2 < <(count $((2 * n)))
awk -v t1="$t1" -v t2="$t2" -v p1="$p1" -v p2="$p2" -v n="$n" 'BEGIN {
  printf "instructions per order (print-only, callgrind, %d and %d orders): %.0fK the whole run, %.0fK the layout of its check and voucher (ReportEngine::place)\n",
         n, 2 * n, (t2 - t1) / n / 1000, (p2 - p1) / n / 1000 }'

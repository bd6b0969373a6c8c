#!/bin/bash
# The benchmark of the check run against its database floor, in one command.
#
#   bench/run_bench.sh [--sizes "1000 10000 100000"] [--repeat R] [--work DIR]
#
# Builds pgw52 and the bench programs in Release (build-bench/), then for each
# size N fills fresh databases with N orders and times, each on its own copy:
#   floor-print  the database floor of a print-only run (pgw52_floor --mode print)
#   print        pgw52 run --mode print  --destination MetaFile
#   floor-post   the database floor of a posting run (pgw52_floor --mode post)
#   post         pgw52 run --mode post   --destination MetaFile
#   email        pgw52 run --mode post   --destination Email --print no, notices to the outbox
#   pg-*         the print and post runs and their floors on a PostgreSQL server
#                (bench/pg_bench.sh; --no-postgres leaves them out), and the same
#                through a relay that delays each way by 0, 0.5 and 1 ms, with
#                the round trips and ms per order against their targets
#                (bench/latency_bench.sh)
#   clerks       eight posting runs at once on one database, against one run and
#                against the target (bench/clerks_bench.sh, on SQLite and
#                PostgreSQL; on PostgreSQL also the floor eight at once)
#   floor-print-pages, floor-post-pages  the floors with the run's page output (bench/page_floor.sh)
# and, after the table, the one-check run and instructions per order (bench/one_check.sh).
# The cases run in R rounds (default 3 up to 10,000 orders, 1 above), each
# case once a round, so that a run and its floor are paired; each figure is the
# median of the rounds, each ratio the median of the rounds' ratios (min-max).
# Every run writes into a folder of its own, and nothing is deleted until the
# last run has been timed: on a file system without a journal, files deleted
# a moment ago make every file created after them slower, and the runs must
# not pay for the harness's cleaning (a benchmark's folders are deleted by
# the next one, after its last timed run). Dirty pages are written out (sync)
# before each timed run, outside its time.
# Prints the table of ratios and targets; keeps it in build-bench/bench-results.txt.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-bench
sizes="1000 10000 100000"
repeat=""
work=$BUILD/work
postgres=1

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-postgres) postgres=0; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "run_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for n in $sizes; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: size $n is not a count of orders" >&2; exit 2; }
done

echo "Building (Release) in $BUILD ..."
mkdir -p "$BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$BUILD/bench-cmake.log" 2>&1 ||
  { cat "$BUILD/bench-cmake.log" >&2; exit 1; }
ninja -C "$BUILD" pgw52 pgw52_bench_fill pgw52_floor pgw52_floor_postgres pgw52_bench_time pgw52_latency_relay >"$BUILD/bench-build.log" 2>&1 ||
  { tail -40 "$BUILD/bench-build.log" >&2; exit 1; }

PGW52=$BUILD/pgw52
FILL=$BUILD/bench/pgw52_bench_fill
FLOOR=$BUILD/bench/pgw52_floor
TIMER=$BUILD/bench/pgw52_bench_time
RUN_AS=(--user tesorero --application TESORERIA --company EMP01)
# shellcheck source=bench/page_floor.sh
. "$ROOT/bench/page_floor.sh"

# An earlier benchmark's folders are deleted only after the last timed run.
old=""
if [ -e "$work" ]; then
  old=$work.old.$$
  mv "$work" "$old"
fi
mkdir -p "$work"
export TMPDIR=$work/tmp  # the run's page folder lies on the same disk as its database
results=$BUILD/bench-results.txt

fail() {
  echo "run_bench.sh: $*" >&2
  exit 1
}

# Fresh databases for N orders: unposted (posting runs) and posted (print-only runs).
prepare() {
  local n=$1 dir=$work/$1
  mkdir -p "$dir"
  for kind in unposted posted; do
    "$PGW52" init --db "$dir/$kind.db" >/dev/null
    "$FILL" --db "$dir/$kind.db" --orders "$n" --selection "$dir/selection.txt" \
      $([ $kind = posted ] && echo --posted)
  done
}

# measure_once N CASE I: runs CASE once on a fresh copy of its database; sets secs, kb, pages.
measure_once() {
  case $2 in pg-*) pg_measure_once "$@"; return ;; esac  # bench/pg_bench.sh
  local n=$1 case=$2 dir=$work/$1 run=$work/$1/$2.$3
  mkdir -p "$run/out" "$TMPDIR"
  local base=unposted
  case $case in floor-print|print|floor-print-pages) base=posted ;; esac
  cp "$dir/$base.db" "$run/db.db"
  local sel=$dir/selection.txt
  local cmd
  case $case in
    floor-print) cmd=("$FLOOR" --db "$run/db.db" --orders "$sel" --mode print) ;;
    floor-post) cmd=("$FLOOR" --db "$run/db.db" --orders "$sel" --mode post) ;;
    floor-print-pages|floor-post-pages) page_floor_cmd "$n" "$case" "$run" ;;
    print) cmd=("$PGW52" run --db "$run/db.db" --orders "$sel" --mode print --destination MetaFile
                --tmpfile "$run/out/c" "${RUN_AS[@]}") ;;
    post) cmd=("$PGW52" run --db "$run/db.db" --orders "$sel" --mode post --destination MetaFile
               --tmpfile "$run/out/c" "${RUN_AS[@]}") ;;
    email)
      printf '[mail]\ntransport = "outbox"\noutbox = "%s"\n' "$run/out/outbox" >"$run/mail.toml"
      cmd=("$PGW52" run --db "$run/db.db" --config "$run/mail.toml" --orders "$sel" --mode post
           --destination Email --print no --tmpfile "$run/out/c" "${RUN_AS[@]}") ;;
  esac
  sync
  # The closing line is read below: in the program's own language, whatever the locale.
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG= "$TIMER" "$run/time.txt" "${cmd[@]}" >"$run/stdout.txt" 2>"$run/stderr.txt" ||
    fail "$case with $n orders failed: $(tail -3 "$run/stderr.txt") $(cat "$run/stdout.txt")"
  read -r secs kb <"$run/time.txt"
  pages=0
  case $case in floor-*-pages) page_floor_check "$n" "$case" "$run" ;; esac
  case $case in floor-*) return 0 ;; esac
  grep -q "^pgw52: Corrida terminada: .*errores en el registro RRU: 0$" "$run/stderr.txt" ||
    fail "$case with $n orders did not complete cleanly: $(tail -3 "$run/stderr.txt")"
  pages=$(($(wc -l <"$run/out/c.wkv") - 1))
  [ "$pages" -gt 0 ] || fail "$case with $n orders wrote no page"
  if [ "$case" != print ]; then
    local posted
    posted=$(sqlite3 "$run/db.db" "SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1")
    [ "$posted" -eq "$n" ] || fail "$case with $n orders posted only $posted"
  fi
  if [ "$case" = email ]; then
    local notices
    notices=$(find "$run/out/outbox" -maxdepth 1 -name '*.eml' | wc -l)
    [ "$notices" -eq "$n" ] || fail "email with $n orders left $notices notices in the outbox, not $n"
  fi
}

# measure_cases N CASE...: R rounds, each running every CASE once in turn, so
# that each run and its floor are paired in the same round. Each run is one
# line "N CASE ROUND SECONDS PEAK_KB PAGES" of figures.txt; the table takes
# the median of the rounds, and each ratio as the median of its rounds' ratios
# with their least and greatest.
measure_cases() {
  local n=$1 r=${repeat:-$([ "$1" -le 10000 ] && echo 3 || echo 1)} i case
  shift
  for ((i = 0; i < r; i++)); do
    for case in "$@"; do
      measure_once "$n" "$case" "$i"
      echo "$n $case $i $secs $kb $pages" >>"$work/figures.txt"
      printf '  round %d %-17s %8d orders %10.3f s %8.1f MB peak\n' "$((i + 1))" "$case" "$n" "$secs" \
        "$(awk "BEGIN{print $kb/1024}")"
    done
  done
}

: >"$work/figures.txt"
# shellcheck source=bench/pg_bench.sh
[ "$postgres" = 0 ] || { source "$ROOT/bench/pg_bench.sh" && source "$ROOT/bench/latency_bench.sh" && pg_bench_start; }
for n in $sizes; do
  echo "Filling $n orders ..."
  prepare "$n"
  measure_cases "$n" floor-print print floor-print-pages floor-post post floor-post-pages email
  [ "$postgres" = 0 ] || pg_bench_size "$n"
done
# shellcheck source=bench/clerks_bench.sh
source "$ROOT/bench/clerks_bench.sh"
clerks_bench | tee "$work/clerks.txt"
: >"$work/latency.txt"
[ "$postgres" = 0 ] || { pg_latency_bench | tee "$work/latency.txt"; }
[ "$postgres" = 0 ] || pg_bench_stop

{
  echo "pgw52 benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')"
  echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(awk '/MemTotal/{printf "%.1f GiB", $2/1048576}' /proc/meminfo) memory"
  echo
  awk -f "$ROOT/bench/report.awk" "$work/figures.txt"
  cat "$work/clerks.txt" "$work/latency.txt"
  echo
  bash "$ROOT/bench/one_check.sh" "$BUILD" "$work"  # the one-check run and the instructions per order
} | tee "$results"
echo
echo "Kept in $results"
[ -z "$old" ] || rm -rf "$old"
echo "The runs' folders stay in $work ($(du -sh "$work" | cut -f1)) until the next benchmark."

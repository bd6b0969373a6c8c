# The PostgreSQL cases of the benchmark, sourced by bench/run_bench.sh (which
# sets ROOT, BUILD, work, PGW52, FILL, TIMER, RUN_AS, fail and measure_cases):
#   pg-floor-print  pgw52_floor_postgres --mode print on the posted database
#   pg-print        pgw52 run --mode print --destination MetaFile on it
#   pg-floor-post   pgw52_floor_postgres --mode post on the unposted database
#   pg-post         pgw52 run --mode post --destination MetaFile on it
# The server is a throw-away one, started as the tests start theirs
# (tests/support/postgres_server.sh) but durable: fsync and synchronous
# commit on. Its folder lies on the same disk as the SQLite runs. Each run
# gets a fresh copy of its database (CREATE DATABASE ... TEMPLATE), made and
# checkpointed outside its time; the copies stay until the server stops,
# after the last timed run.

PG_FLOOR=$BUILD/bench/pgw52_floor_postgres
PG_SERVER=$ROOT/tests/support/postgres_server.sh
PSQL=${PG_BIN:-/usr/lib/postgresql/15/bin}/psql
pg_admin=""
pg_base=""

pg_sql() { "$PSQL" -X -q -At -v ON_ERROR_STOP=1 "$@"; }

# Starts the server and makes it durable.
pg_bench_start() {
  mkdir -p "$work/pg"
  chmod 755 "$work/pg"
  trap pg_bench_stop EXIT
  pg_admin=$(TMPDIR=$work/pg "$PG_SERVER" start) || fail "the PostgreSQL server did not start"
  pg_base=${pg_admin%/*}
  local port dir
  port=$(sed -nE 's#.*:([0-9]+)/.*#\1#p' <<<"$pg_admin")
  dir=$(echo "$work/pg"/pgw52-pg-"$port"-*)
  TMPDIR=$work/pg "$PG_SERVER" halt "$pg_admin"
  sed -i 's/ -c fsync=off//; s/$/ -c fsync=on -c synchronous_commit=on/' "$dir/options"
  TMPDIR=$work/pg "$PG_SERVER" resume "$pg_admin"
  [ "$(pg_sql "$pg_admin" -c 'SHOW fsync')" = on ] || fail "the PostgreSQL server is not durable"
}

pg_bench_stop() {
  [ -z "$pg_admin" ] || TMPDIR=$work/pg "$PG_SERVER" stop "$pg_admin"
  pg_admin=""
}

# Databases for N orders on the server: PREFIX_unposted and PREFIX_posted
# (PREFIX bN unless given); their selection in $work/N/pg-selection.txt.
pg_prepare() {
  local n=$1 prefix=${2:-b$1} kind
  mkdir -p "$work/$n"
  for kind in unposted posted; do
    pg_sql "$pg_admin" -c "CREATE DATABASE ${prefix}_$kind"
    "$PGW52" init --db "$pg_base/${prefix}_$kind" >/dev/null
    "$FILL" --db "$pg_base/${prefix}_$kind" --orders "$n" --selection "$work/$n/pg-selection.txt" \
      $([ $kind = posted ] && echo --posted)
  done
}

# pg_measure_once N CASE I: runs CASE once on a fresh copy; sets secs, kb, pages.
pg_measure_once() {
  local n=$1 case=$2 run=$work/$1/$2.$3 base=unposted
  case $case in pg-floor-print|pg-print) base=posted ;; esac
  local db=r${n}_${case//-/_}_$3 sel=$work/$n/pg-selection.txt
  mkdir -p "$run/out" "$TMPDIR"
  pg_sql "$pg_admin" -c "CREATE DATABASE $db TEMPLATE b${n}_$base" -c CHECKPOINT
  local cmd
  case $case in
    pg-floor-print) cmd=("$PG_FLOOR" --db "$pg_base/$db" --orders "$sel" --mode print) ;;
    pg-floor-post) cmd=("$PG_FLOOR" --db "$pg_base/$db" --orders "$sel" --mode post) ;;
    pg-print) cmd=("$PGW52" run --db "$pg_base/$db" --orders "$sel" --mode print --destination MetaFile
                   --tmpfile "$run/out/c" "${RUN_AS[@]}") ;;
    pg-post) cmd=("$PGW52" run --db "$pg_base/$db" --orders "$sel" --mode post --destination MetaFile
                  --tmpfile "$run/out/c" "${RUN_AS[@]}") ;;
  esac
  sync
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG= "$TIMER" "$run/time.txt" "${cmd[@]}" </dev/null >"$run/stdout.txt" \
    2>"$run/stderr.txt" || fail "$case with $n orders failed: $(tail -3 "$run/stderr.txt") $(cat "$run/stdout.txt")"
  read -r secs kb <"$run/time.txt"
  pages=0
  if [ "$case" = pg-floor-post ] || [ "$case" = pg-post ]; then
    local posted
    posted=$(pg_sql "$pg_base/$db" -c "SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1")
    [ "$posted" -eq "$n" ] || fail "$case with $n orders posted only $posted"
  fi
  case $case in pg-floor-*) return 0 ;; esac
  grep -q "^pgw52: Corrida terminada: .*errores en el registro RRU: 0$" "$run/stderr.txt" ||
    fail "$case with $n orders did not complete cleanly: $(tail -3 "$run/stderr.txt")"
  pages=$(($(wc -l <"$run/out/c.wkv") - 1))
  [ "$pages" -gt 0 ] || fail "$case with $n orders wrote no page"
}

# The four cases for N orders, in R rounds (run_bench.sh's measure_cases).
pg_bench_size() {
  local n=$1 case
  echo "Filling $n orders on PostgreSQL ..."
  pg_prepare "$n"
  measure_cases "$n" pg-floor-print pg-print pg-floor-post pg-post
}

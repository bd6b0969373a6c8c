# Eight clerks posting at once on one database, sourced by bench/run_bench.sh
# (after bench/pg_bench.sh when PostgreSQL is measured). The database holds
# 8 x N orders (default N 1,000); each clerk posts its own N. In each of
# CLERK_REPEAT rounds (default the benchmark's --repeat, else 3) one clerk
# alone is timed on a fresh copy, then the eight at once on another: the
# figure is the eight runs' orders per second against the one run's, the
# median of the rounds with the least and the greatest. Every run must end
# with no line in the run error log (no order left for a busy database) and
# every order posted.

CLERKS=8
CLERK_ORDERS=${CLERK_ORDERS:-1000}
CLERK_REPEAT=${CLERK_REPEAT:-${repeat:-3}}

# clerks_run DB_OF_COPY K: runs clerks 0..K-1 at once on the copy; sets clerk_secs.
clerks_run() {
  local target=$1 k=$2 dir=$work/clerks i
  local pids=() t0 t1
  t0=$(date +%s.%N)
  for ((i = 0; i < k; i++)); do
    LANGUAGE= LC_ALL= LC_MESSAGES= LANG= "$PGW52" run --db "$target" --orders "$dir/selection-$i.txt" --mode post \
      --destination MetaFile --print no --tmpfile "$dir/out-$k-$i/c" "${RUN_AS[@]}" </dev/null \
      >"$dir/stdout-$k-$i.txt" 2>"$dir/stderr-$k-$i.txt" &
    pids+=($!)
  done
  for ((i = 0; i < k; i++)); do wait "${pids[$i]}" || fail "clerk $i of $k failed: $(tail -3 "$dir/stderr-$k-$i.txt")"; done
  t1=$(date +%s.%N)
  clerk_secs=$(awk "BEGIN{print $t1 - $t0}")
  for ((i = 0; i < k; i++)); do
    grep -q "^pgw52: Corrida terminada: .*errores en el registro RRU: 0$" "$dir/stderr-$k-$i.txt" ||
      fail "clerk $i of $k left orders: $(grep -c 'OCUPADOS' "$dir/stderr-$k-$i.txt" || true) busy, $(tail -1 "$dir/stderr-$k-$i.txt")"
  done
}

# median_of: "median (least-greatest)" of the numbers on standard input, one a line.
median_of() {
  sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)\n", m, v[1], v[NR]}'
}

# clerks_case LABEL PREPARE_COPY COUNT_POSTED: PREPARE_COPY NAME echoes the
# target of a fresh copy. CLERK_REPEAT rounds, each one clerk alone and then
# the eight, each on a fresh copy; the ratio is each round's own.
clerks_case() {
  local label=$1 copy=$2 count=$3 dir=$work/clerks one eight k i round
  local ones="" eights="" ratios=""
  for ((round = 0; round < CLERK_REPEAT; round++)); do
    for k in 1 $CLERKS; do
      for ((i = 0; i < k; i++)); do rm -rf "$dir/out-$k-$i" && mkdir -p "$dir/out-$k-$i"; done
      local target
      target=$("$copy" "$k")
      sync
      clerks_run "$target" "$k"
      local posted
      posted=$("$count" "$target")
      [ "$posted" -eq $((k * CLERK_ORDERS)) ] || fail "$label: $k clerks posted $posted of $((k * CLERK_ORDERS))"
      if [ "$k" = 1 ]; then one=$clerk_secs; else eight=$clerk_secs; fi
    done
    ones+="$one"$'\n'
    eights+="$eight"$'\n'
    ratios+="$(awk "BEGIN{print $CLERKS * $one / $eight}")"$'\n'
  done
  local least=2.5 ratio
  [ "$label" = sqlite ] && least=1.0
  ratio=$(printf '%s' "$ratios" | median_of)
  printf '  %-10s one clerk %s s, %d clerks %s s: %s x one run (target >= %s: %s)\n' "$label" \
    "$(printf '%s' "$ones" | median_of)" "$CLERKS" "$(printf '%s' "$eights" | median_of)" "$ratio" "$least" \
    "$(awk "BEGIN{print (${ratio%% *} >= $least) ? \"met\" : \"MISSED\"}")"
}

sqlite_clerk_copy() { cp "$work/clerks/base.db" "$work/clerks/copy-$1.db" && echo "$work/clerks/copy-$1.db"; }
sqlite_clerk_posted() { sqlite3 "$1" "SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1"; }
pg_clerk_copy() {
  local db
  db=clerks_${1}_$(date +%s%N)
  pg_sql "$pg_admin" -c "CREATE DATABASE $db TEMPLATE b${CLERK_ORDERS}x8_unposted" -c CHECKPOINT >/dev/null
  echo "$pg_base/$db"
}
pg_clerk_posted() { pg_sql "$1" -c "SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1"; }

# The PostgreSQL floor, one and eight at once over the same selections: what
# the shared counters leave of eight runs when nothing else is done.
pg_floor_clerks() {
  local dir=$work/clerks one eight k i target round ratios=""
  for ((round = 0; round < CLERK_REPEAT; round++)); do
    for k in 1 $CLERKS; do
      target=$(pg_clerk_copy "$k")
      local pids=() t0 t1
      t0=$(date +%s.%N)
      for ((i = 0; i < k; i++)); do
        "$PG_FLOOR" --db "$target" --orders "$dir/selection-$i.txt" --mode post >/dev/null 2>"$dir/floor-$k-$i.txt" &
        pids+=($!)
      done
      for ((i = 0; i < k; i++)); do wait "${pids[$i]}" || fail "floor $i of $k failed: $(tail -3 "$dir/floor-$k-$i.txt")"; done
      t1=$(date +%s.%N)
      [ "$(pg_clerk_posted "$target")" -eq $((k * CLERK_ORDERS)) ] || fail "the floor of $k clerks did not post every order"
      if [ "$k" = 1 ]; then one=$(awk "BEGIN{print $t1 - $t0}"); else eight=$(awk "BEGIN{print $t1 - $t0}"); fi
    done
    ratios+="$(awk "BEGIN{print $CLERKS * $one / $eight}")"$'\n'
  done
  printf '  %-10s %d floors at once: %s x one floor\n' pg-floor "$CLERKS" "$(printf '%s' "$ratios" | median_of)"
}

clerks_bench() {
  local dir=$work/clerks total=$((CLERKS * CLERK_ORDERS))
  mkdir -p "$dir"
  "$PGW52" init --db "$dir/base.db" >/dev/null
  "$FILL" --db "$dir/base.db" --orders "$total" --selection "$dir/selection.txt"
  split -l "$CLERK_ORDERS" -d -a 1 --additional-suffix=.txt "$dir/selection.txt" "$dir/selection-"
  echo
  echo "Eight clerks at once, $CLERK_ORDERS orders each, posting (MetaFile):"
  clerks_case sqlite sqlite_clerk_copy sqlite_clerk_posted
  if [ "$postgres" != 0 ]; then
    pg_prepare "$total" "b${CLERK_ORDERS}x8"
    clerks_case postgresql pg_clerk_copy pg_clerk_posted
    pg_floor_clerks
  fi
}

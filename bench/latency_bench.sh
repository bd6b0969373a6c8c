# The PostgreSQL runs across a network, sourced by bench/run_bench.sh after
# bench/pg_bench.sh (whose server it uses). Between the run and the server
# stands pgw52_latency_relay, which holds every byte for a set time each way
# and counts the run's round trips (each time the run sends after an answer).
#   pg-print, pg-post at 0, 0.5 and 1 ms each way, N orders each (default 200)
# Round trips per order are the difference between a run of N orders and one
# of N/4, over the orders between: the start of the run is left out; so are
# the ms an order (the whole run's ms over N are shown besides). Each
# case runs alternately with the others, R times (default 5), and prints the
# median with min and max.

RELAY=$BUILD/bench/pgw52_latency_relay
LATENCY_ORDERS=${LATENCY_ORDERS:-200}
LATENCY_REPEAT=${LATENCY_REPEAT:-5}

# lat_once MODE N DELAY_US: runs once through a fresh relay on a fresh copy; sets lat_rt, lat_secs.
lat_once() {
  local mode=$1 n=$2 delay=$3 base=posted dir=$work/latency
  [ "$mode" = post ] && base=unposted
  local db=l_${mode}_${n}_${delay}_$((lat_serial++))
  mkdir -p "$dir/out"
  pg_sql "$pg_admin" -c "CREATE DATABASE $db TEMPLATE lat_$base" -c CHECKPOINT
  local server_port relay_port
  server_port=$(sed -nE 's#.*:([0-9]+)/.*#\1#p' <<<"$pg_admin")
  rm -f "$dir/port"
  "$RELAY" --to "$server_port" --delay-us "$delay" --count "$dir/count" --port-file "$dir/port" &
  local relay=$!
  for _ in $(seq 100); do [ -s "$dir/port" ] && break; sleep 0.02; done
  relay_port=$(cat "$dir/port")
  local uri=${pg_base/:$server_port/:$relay_port}/$db
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG= "$TIMER" "$dir/time.txt" "$PGW52" run --db "$uri" \
    --orders "$dir/selection-$n.txt" --mode "$mode" --destination MetaFile --tmpfile "$dir/out/c" "${RUN_AS[@]}" \
    </dev/null >"$dir/stdout.txt" 2>"$dir/stderr.txt" || { kill "$relay"; fail "latency $mode $n failed"; }
  sleep 0.1  # the relay writes its count when the connection closes
  kill "$relay"
  wait "$relay" 2>/dev/null || true
  grep -q "errores en el registro RRU: 0$" "$dir/stderr.txt" ||
    fail "latency $mode $n did not complete cleanly: $(tail -3 "$dir/stderr.txt")"
  read -r lat_secs _ <"$dir/time.txt"
  lat_rt=$(cat "$dir/count")
  rm -f "$dir/count"
  pg_sql "$pg_admin" -c "DROP DATABASE $db"
}

# median, min and max of the numbers on standard input.
lat_stats() { sort -g | awk '{v[NR]=$1} END{printf "%.2f (%.2f-%.2f)", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2), v[1], v[NR]}'; }

pg_latency_bench() {
  local n=$LATENCY_ORDERS small=$((LATENCY_ORDERS / 4)) mode delay
  lat_serial=0
  mkdir -p "$work/latency"
  pg_prepare "$n" lat
  cp "$work/$n/pg-selection.txt" "$work/latency/selection-$n.txt"
  head -n "$small" "$work/latency/selection-$n.txt" >"$work/latency/selection-$small.txt"
  echo
  echo "PostgreSQL through the latency relay ($n orders, median of $LATENCY_REPEAT alternate runs, min-max):"
  for mode in print post; do
    lat_once "$mode" "$small" 0
    local few=$lat_rt
    lat_once "$mode" "$n" 0
    local per target=4
    [ "$mode" = post ] && target=8
    per=$(awk "BEGIN{printf \"%.2f\", ($lat_rt - $few) / ($n - $small)}")
    printf '  %-5s round trips per order %s (target <= %d: %s; %d in the whole run of %d orders)\n' "$mode" "$per" \
      "$target" "$(awk "BEGIN{print ($per <= $target) ? \"met\" : \"MISSED\"}")" "$lat_rt" "$n"
  done
  # The ms an order, as the round trips: the difference between a run of N
  # orders and one of N/4 over the orders between (the start of a run, its
  # connection, checks and statements prepared, is left out); and the whole
  # run of N over N.
  : >"$work/latency/ms.txt"
  for _ in $(seq "$LATENCY_REPEAT"); do
    for delay in 0 500 1000; do
      for mode in print post; do
        lat_once "$mode" "$small" "$delay"
        local few_secs=$lat_secs
        lat_once "$mode" "$n" "$delay"
        echo "$mode $delay $(awk "BEGIN{print ($lat_secs - $few_secs) * 1000 / ($n - $small)}")" \
          "$(awk "BEGIN{print $lat_secs * 1000 / $n}")" >>"$work/latency/ms.txt"
      done
    done
  done
  for mode in print post; do
    for delay in 0 500 1000; do
      local target="" stats whole
      stats=$(awk -v m="$mode" -v d="$delay" '$1 == m && $2 == d {print $3}' "$work/latency/ms.txt" | lat_stats)
      whole=$(awk -v m="$mode" -v d="$delay" '$1 == m && $2 == d {print $4}' "$work/latency/ms.txt" | lat_stats)
      if [ "$delay" = 1000 ]; then
        local most=5
        [ $mode = post ] && most=10
        target=" (target <= $most: $(awk -v s="${stats%% *}" -v t=$most 'BEGIN{print (s <= t) ? "met" : "MISSED"}'))"
      fi
      printf '  %-5s %4s ms each way: %s ms an order%s; the whole run %s ms an order\n' "$mode" \
        "$(awk "BEGIN{print $delay / 1000}")" "$stats" "$target" "$whole"
    done
  done
}

# Sourced by run_bench.sh: the floors that also write the run's page output.
#   floor-print-pages  pgw52_floor --mode print, plus the pages of the print run
#   floor-post-pages   pgw52_floor --mode post, plus the pages of the post run
# Each writes per page as many bytes as that run's page copy (first timed run
# of that size), under the copies' names, made durable in one pass, and
# their page list.

# page_floor_cmd N CASE RUN_FOLDER: sets cmd for the case.
page_floor_cmd() {
  local n=$1 case=$2 run=$3 dir=$work/$1
  local of=print mode=print
  [ "$case" = floor-post-pages ] && of=post mode=post
  local list=$dir/$of.0/out/c.wkv
  [ -s "$list" ] || fail "$case with $n orders needs the page list of the $of run"
  # The page list names the copies in page order, one a line after its header.
  tail -n +2 "$list" | tr -d '\r' | xargs stat -c %s >"$run/page-sizes.txt"
  cmd=("$FLOOR" --db "$run/db.db" --orders "$dir/selection.txt" --mode "$mode"
       --pages "$run/out/c" --page-sizes "$run/page-sizes.txt")
}

# page_floor_check N CASE RUN_FOLDER: the floor wrote every page and listed it.
page_floor_check() {
  local n=$1 case=$2 run=$3 want got
  want=$(wc -l <"$run/page-sizes.txt")
  got=$(($(wc -l <"$run/out/c.wkv") - 1))
  [ "$got" -eq "$want" ] || fail "$case with $n orders listed $got pages, not $want"
  cmp -s <(tail -n +2 "$run/out/c.wkv" | tr -d '\r' | xargs stat -c %s) "$run/page-sizes.txt" ||
    fail "$case with $n orders wrote pages of other sizes than the run's"
}

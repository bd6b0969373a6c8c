# The benchmark's table from its figures: one line "ORDERS CASE SECONDS PEAK_KB PAGES" per case.
# Targets: print-only run <= 2 x its floor, posting runs <= 1.3 x theirs (Email <= 3 x),
# PostgreSQL runs <= 1.3 x the PostgreSQL floor,
# time per order flat within 15 % over the sizes, peak memory <= 64 MB + 1 KB per order,
# and the Email run's peak growing by at most 1 KiB an order from the smallest size to the largest.
# Against the floors that also write the page output: print <= 1.5 x, post <= 1.2 x.
function floor_of(c) { return c ~ /^pg-/ ? "pg-floor-" substr(c, 4) : c == "print" ? "floor-print" : "floor-post" }
function target_of(c) { return c == "print" ? 2.0 : c == "email" ? 3.0 : 1.3 }
function pages_floor_of(c) { return floor_of(c) "-pages" }
function pages_target_of(c) { return c == "print" ? 1.5 : c == "post" ? 1.2 : 0 }
# The ratio to the floor with pages, and its verdict where there is a target.
function pages_cells(n, c,   f, ratio, t) {
  if (!((n, pages_floor_of(c)) in secs)) return " | |"
  f = secs[n, pages_floor_of(c)]
  ratio = secs[n, c] / f
  t = pages_target_of(c)
  if (t == 0) return sprintf(" %.3f | %.2f |", f, ratio)
  if (ratio > t) missed = missed " " c "@" n ":pages-ratio"
  return sprintf(" %.3f | %.2f <= %.1f %s |", f, ratio, t, ratio <= t ? "met" : "MISSED")
}
{
  n = $1; c = $2
  secs[n, c] = $3; kb[n, c] = $4; pages[n, c] = $5
  if (!(n in seen)) { seen[n] = 1; sizes[++count] = n }
}
END {
  missed = ""
  printf "| orders | run | s | us/order | orders/s | pages/s | peak MB | limit MB | floor s | ratio | target | floor+pages s | ratio, target |\n"
  printf "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---|\n"
  ncases = split("floor-print print floor-print-pages floor-post post floor-post-pages email pg-floor-print pg-print pg-floor-post pg-post", cases, " ")
  for (i = 1; i <= count; i++) {
    n = sizes[i]
    for (k = 1; k <= ncases; k++) {
      c = cases[k]
      if (!((n, c) in secs)) continue
      s = secs[n, c]
      per = s / n * 1e6
      mb = kb[n, c] / 1024
      if (c ~ /^(pg-)?floor/) {
        printf "| %d | %s | %.3f | %.1f | %.0f | | %.1f | | | | | | |\n", n, c, s, per, n / s, mb
        continue
      }
      limit = (65536 + n) / 1024
      f = secs[n, floor_of(c)]
      ratio = s / f
      verdict = ratio <= target_of(c) ? "met" : "MISSED"
      if (kb[n, c] > 65536 + n) { verdict = verdict ", memory MISSED"; missed = missed " " c "@" n ":memory" }
      if (ratio > target_of(c)) missed = missed " " c "@" n ":ratio"
      printf "| %d | %s | %.3f | %.1f | %.0f | %.0f | %.1f | %.1f | %.3f | %.2f | <= %.1f %s |%s\n",
             n, c, s, per, n / s, pages[n, c] / s, mb, limit, f, ratio, target_of(c), verdict, pages_cells(n, c)
      per_order[c, i] = per
    }
  }
  if (count > 1) {
    printf "\nTime per order over the sizes (target: flat within 15 %%):\n"
    nruns = split("print post email pg-print pg-post", runs, " ")
    for (k = 1; k <= nruns; k++) {
      c = runs[k]
      lo = ""; hi = ""; line = ""
      for (i = 1; i <= count; i++) {
        if (!((c, i) in per_order)) continue
        p = per_order[c, i]
        line = line sprintf(" %d: %.1f us", sizes[i], p)
        if (lo == "" || p < lo) lo = p
        if (hi == "" || p > hi) hi = p
      }
      if (lo == "") continue
      spread = (hi - lo) / lo * 100
      verdict = spread <= 15 ? "met" : "MISSED"
      if (spread > 15) missed = missed " " c ":flatness"
      printf "  %-8s%s  spread %.1f %% %s\n", c, line, spread, verdict
    }
  }
  if (count > 1) {
    # What a run's peak memory grows by for each order more, from the smallest size to the largest.
    printf "\nPeak memory per order, from %d to %d orders (target for email: <= 1.00 KiB):\n", sizes[1], sizes[count]
    nruns = split("print post email", runs, " ")
    for (k = 1; k <= nruns; k++) {
      c = runs[k]
      if (!((sizes[1], c) in kb) || !((sizes[count], c) in kb)) continue
      growth = (kb[sizes[count], c] - kb[sizes[1], c]) / (sizes[count] - sizes[1])
      verdict = c != "email" ? "" : growth <= 1.0 ? " met" : " MISSED"
      if (c == "email" && growth > 1.0) missed = missed " email:memory-per-order"
      printf "  %-8s %.2f KiB%s\n", c, growth, verdict
    }
  }
  printf "\nTargets: %s\n", missed == "" ? "all met" : "missed:" missed
}

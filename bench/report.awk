# The benchmark's table from its figures: one line "ORDERS CASE ROUND SECONDS PEAK_KB PAGES" per run,
# each case run once a round, so that a run and its floors are paired in a round.
# Each time is the median of the rounds; each ratio the median of the rounds' own ratios,
# with the least and the greatest; each peak the greatest.
# Targets: print-only run <= 2 x its floor, posting runs <= 1.3 x theirs (Email <= 3 x),
# PostgreSQL runs <= 1.3 x the PostgreSQL floor,
# time per order flat within 15 % over the sizes, peak memory <= 64 MB + 1 KB per order,
# and the Email run's peak growing by at most 1 KiB an order from the smallest size to the largest.
# Against the floors that also write the page output: print <= 1.5 x, post <= 1.2 x.
# The median of the numbers in the text list `l` (separated by spaces); sets lo and hi.
function median(l,   v, m, i, j, t) {
  m = split(l, v, " ")
  for (i = 2; i <= m; i++) {
    t = v[i] + 0
    for (j = i - 1; j >= 1 && v[j] + 0 > t; j--) v[j + 1] = v[j]
    v[j + 1] = t
  }
  lo = v[1] + 0; hi = v[m] + 0
  return m % 2 ? v[(m + 1) / 2] + 0 : (v[m / 2] + v[m / 2 + 1]) / 2
}
# The ratio of case c to case f at n orders over their paired rounds, "median (lo-hi)"; sets r.
function paired(n, c, f,   k, l, out) {
  l = ""
  for (k = 0; k < rounds; k++)
    if ((n, c, k) in t && (n, f, k) in t) l = l " " t[n, c, k] / t[n, f, k]
  if (l == "") { r = secs[n, c] / secs[n, f]; return sprintf("%.2f", r) }
  r = median(l)
  return sprintf("%.2f (%.2f-%.2f)", r, lo, hi)
}
function floor_of(c) { return c ~ /^pg-/ ? "pg-floor-" substr(c, 4) : c == "print" ? "floor-print" : "floor-post" }
function target_of(c) { return c == "print" ? 2.0 : c == "email" ? 3.0 : 1.3 }
function pages_floor_of(c) { return floor_of(c) "-pages" }
function pages_target_of(c) { return c == "print" ? 1.5 : c == "post" ? 1.2 : 0 }
# The ratio to the floor with pages, and its verdict where there is a target.
function pages_cells(n, c,   f, ratio, target, cell) {
  if (!((n, pages_floor_of(c)) in secs)) return " | |"
  f = secs[n, pages_floor_of(c)]
  cell = paired(n, c, pages_floor_of(c))
  ratio = r
  target = pages_target_of(c)
  if (target == 0) return sprintf(" %.3f | %s |", f, cell)
  if (ratio > target) missed = missed " " c "@" n ":pages-ratio"
  return sprintf(" %.3f | %s <= %.1f %s |", f, cell, target, ratio <= target ? "met" : "MISSED")
}
{
  n = $1; c = $2
  t[n, c, $3] = $4; times[n, c] = times[n, c] " " $4
  if (!((n, c) in kb) || $5 > kb[n, c]) kb[n, c] = $5
  pages[n, c] = $6
  if ($3 + 1 > rounds) rounds = $3 + 1
  if (!(n in seen)) { seen[n] = 1; sizes[++count] = n }
}
END {
  missed = ""
  for (key in times) secs[key] = median(times[key])
  printf "Each time the median of %d rounds; each ratio the median of the rounds' ratios (least-greatest).\n\n", rounds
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
      cell = paired(n, c, floor_of(c))
      ratio = r
      verdict = ratio <= target_of(c) ? "met" : "MISSED"
      if (kb[n, c] > 65536 + n) { verdict = verdict ", memory MISSED"; missed = missed " " c "@" n ":memory" }
      if (ratio > target_of(c)) missed = missed " " c "@" n ":ratio"
      printf "| %d | %s | %.3f | %.1f | %.0f | %.0f | %.1f | %.1f | %.3f | %s | <= %.1f %s |%s\n",
             n, c, s, per, n / s, pages[n, c] / s, mb, limit, f, cell, target_of(c), verdict, pages_cells(n, c)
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

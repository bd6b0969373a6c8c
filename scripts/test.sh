#!/bin/bash
# Builds pgw52 twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), both with warnings as errors; checks layout and
# clang-tidy findings (scripts/lint.sh); runs the whole test suite on both
# builds, first on SQLite files, then once more against a throw-away
# PostgreSQL server; then makes the Debian package and runs the program
# installed from it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPGW52_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"

status=0
echo "== layout and clang-tidy checks"
scripts/lint.sh build || status=1

pg_uri=""
cleanup() {
  if [ -n "$pg_uri" ]; then tests/support/postgres_server.sh stop "$pg_uri" || true; fi
}
trap cleanup EXIT

export ASAN_OPTIONS=detect_leaks=1
echo "== tests on SQLite"
(cd build && env -u PGW52_TEST_POSTGRES ctest -j "$jobs" --output-on-failure --timeout 900) || status=1
echo "== tests on SQLite, sanitizers"
(cd build-asan && env -u PGW52_TEST_POSTGRES ctest -j "$jobs" --output-on-failure --timeout 900) || status=1

echo "== tests on PostgreSQL"
pg_uri=$(tests/support/postgres_server.sh start)
(cd build && PGW52_TEST_POSTGRES="$pg_uri" ctest -j "$jobs" --output-on-failure --timeout 900) || status=1

echo "== the Debian package, installed into a scratch root and run from there"
scripts/package-check.sh build || status=1

if [ "$status" -eq 0 ]; then echo "All test runs passed"; else echo "Some test runs failed"; fi
exit "$status"

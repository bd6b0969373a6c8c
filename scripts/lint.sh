#!/bin/bash
# Checks the house habits: no assembly anywhere in the build; no include of src/
# from a lower layer to a higher one (check-layers.sh); the layout of the
# project's own C++ sources by .clang-format (clang-format --dry-run) and the
# checks of .clang-tidy, one clang-tidy per translation unit, in parallel. Quiet when all is well; exits
# non-zero on any finding.
#   lint.sh [BUILD_DIR]   BUILD_DIR holds the compile_commands.json of a
#                         configured tree; without it lint.sh configures
#                         build-lint of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
status=0

echo "== layout (clang-format)"
if ! scripts/source-files.sh | xargs -0 -r -P "$jobs" -n 16 clang-format --dry-run --Werror --ferror-limit=1; then
  echo "lint: sources out of layout; scripts/format.sh lays them out" >&2
  status=1
fi

echo "== portable sources (no assembly)"
asm=$(git ls-files -- '*.s' '*.S' '*.asm' '*.sx'; git grep -l -i -E 'enable_language\(ASM|project\([^)]*ASM' -- '*.cmake' '*CMakeLists.txt' || true)
if [ -n "$asm" ]; then
  echo "lint: assembly or an assembler language in the build (the program builds on every architecture from C and C++ alone):" >&2
  echo "$asm" >&2
  status=1
fi

echo "== layers (no include runs upward)"
if ! scripts/check-layers.sh; then
  echo "lint: a source includes a header of a higher layer (scripts/check-layers.sh lists the layers)" >&2
  status=1
fi

build=${1:-build-lint}
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
# The desktop's Qt sources include the code moc makes from them.
autogen=$(ninja -C "$build" -t targets all | sed -n 's/^\([^:/]*_autogen\): phony$/\1/p' | sort -u)
if [ -n "$autogen" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --target $autogen >/dev/null
fi

echo "== checks (clang-tidy)"
ours="^$root/(src|app|tests|desktop|bench)/"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# -Wno-error: a build made with warnings as errors keeps the compiler's own
# warnings to the compiler; the findings here are those of .clang-tidy.
if ! run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="$ours" -extra-arg=-Wno-error "$ours" >"$report" 2>&1; then
  echo "lint: clang-tidy has findings" >&2
  status=1
fi
# Only the findings: not the command lines and counts clang-tidy prints per
# file, nor its colours when the report goes to a log.
[ -t 2 ] || sed -i 's/\x1b\[[0-9;]*m//g' "$report"
grep -v -e '^clang-tidy-[0-9]* ' -e '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' \
  -e '^Suppressed [0-9]* warnings' -e '^Use -header-filter' -e '^[0-9]* warnings\? treated as errors' \
  -e '^Error while processing' "$report" >&2 || true

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"

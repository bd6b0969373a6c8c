#!/bin/bash
# Prints, NUL-separated, the project's own C++ sources and headers that
# clang-format lays out and scripts/lint.sh checks: *.cpp and *.hpp below
# src/ app/ tests/ desktop/ bench/. Golden pages and other data files are not
# C++ and so never in the set; hand-laid tables inside a source are kept by
# `// clang-format off` ... `// clang-format on` around them.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(src app tests desktop bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- "${dirs[@]/%//*.cpp}" "${dirs[@]/%//*.hpp}"
else
  find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z
fi

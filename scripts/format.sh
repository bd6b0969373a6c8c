#!/bin/bash
# Lays out the project's C++ sources in place by .clang-format (the file set
# of scripts/source-files.sh, the one scripts/lint.sh checks).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/source-files.sh | xargs -0 -r -P "$(nproc)" -n 16 clang-format -i

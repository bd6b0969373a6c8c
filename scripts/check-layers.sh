#!/bin/bash
# Checks that every #include of the library's own sources (src/) names a
# header of its own folder or of a lower layer. The layers, lowest first:
#   data      field types, records, working data, the run id, the destination
#   platform  report engine, printer, preview, text files, mail, terminal
#   services  data module, posting and the other business routines
#   document  check fields, line splitting, the check report layout
#   orders    the order cycle
#   cheques   the cheque register's rows and the run's output states
#   run       the check run from entry to exit
#   register  the register's commands: void, reprint, positive pay, listings
#   config    the run request, options, configuration files and their validation,
#             the bank files' layouts: read by the two front ends only
# A folder of src/ that is not in this list is a finding too: a new folder
# takes its place here first. Quiet when all is well; exits non-zero on any
# upward include.
#   check-layers.sh [SRC_DIR]   (default: the src/ of this tree)
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}
layers=(data platform services document orders cheques run register config)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+set}" ]; then
    echo "check-layers: $src/$folder/ has no layer; add it to scripts/check-layers.sh" >&2
    status=1
  fi
done

while IFS= read -r -d '' file; do
  folder=${file#"$src"/}
  folder=${folder%%/*}
  [ -n "${rank[$folder]+set}" ] || continue
  own=${rank[$folder]}
  while IFS=: read -r line target; do
    to=${target%%/*}
    [ "$to" != "$target" ] || continue      # a header of the same folder, named bare
    [ -d "$src/$to" ] || continue           # a system or library header
    if [ -z "${rank[$to]+set}" ] || [ "${rank[$to]}" -gt "$own" ]; then
      echo "check-layers: $file:$line includes $target, a header of the higher layer $to/" >&2
      status=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0)

exit "$status"

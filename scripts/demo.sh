#!/bin/bash
# Builds pgw52, makes the sample SQLite database and runs a posting check run
# on it, keeping the pages as numbered metafiles with their page list.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# A moderate number of compile jobs (PGW52_JOBS to change it), so that the build
# leaves the machine usable.
cmake --build build --target pgw52 -j "${PGW52_JOBS:-4}"

mkdir -p demo/salida
rm -f demo/empresa.db demo/empresa.db-wal demo/empresa.db-shm demo/salida/*
build/pgw52 init --db demo/empresa.db --demo
build/pgw52 run --db demo/empresa.db --user tesorero --application TESORERIA --company EMP01 \
  --mode post --destination MetaFile --tmpfile demo/salida/cheques --print no \
  N:OP-0001 N:OP-0002 N:OP-0003 G:GL-0001 </dev/null

echo
echo "Output of the run:"
ls -l demo/salida
echo "Page list demo/salida/cheques.wkv:"
tr -d '\r' < demo/salida/cheques.wkv
echo "Vouchers posted:"
sqlite3 demo/empresa.db "SELECT CNSCIG, N_CBTE FROM CIG WHERE N_CBTE <> '' UNION ALL SELECT CNSCIGT, N_CBTE FROM CIGT WHERE N_CBTE <> ''"

#!/bin/bash
# Gathers the program's messages (tr/trf/N_ in app/, src/ and desktop/) and merges them
# into every catalogue po/LANG.po: a new message then waits there, with an
# empty msgstr, for its translation; one no longer in the code is kept as
# obsolete (#~) until removed.
set -euo pipefail
cd "$(dirname "$0")/.."
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
find app src desktop -name '*.cpp' | sort | xgettext --from-code=UTF-8 --language=C++ --keyword=tr --keyword=trf --keyword=N_ --keyword=qtr \
  --package-name=pgw52 --no-wrap --sort-by-file --add-location=file -o "$pot" -f -
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching --add-location=file "$po" "$pot"
  sed -i "/^\"POT-Creation-Date:/d; /^\"Report-Msgid-Bugs-To:/d" "$po"  # no churn from the date alone
done

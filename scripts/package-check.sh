#!/bin/bash
# Makes the Debian package from a build folder, unpacks it into a scratch
# root (no container: dpkg-deb -x) and runs the installed program from there:
# its dependencies, --version, the manual page, the completion, the English
# messages, the fonts' snippet and a posting run on the sample company.
#   package-check.sh [BUILD_FOLDER]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "package check: $*" >&2
  exit 1
}

cmake --build "$build" >/dev/null
rm -f "$build"/pgw52_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pgw52_*.deb)
echo "== package $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin/pgw52
[ -x "$bin" ] || fail "no usr/bin/pgw52 in the package"

# Dependencies: every package named is installed here, and every shared
# library a program of the package loads comes from one of them.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u)
for p in $depends fonts-liberation2 fonts-wine fonts-ebgaramond; do
  grep -qx "$p" <<<"$depends" || fail "the package does not depend on $p"
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fail "dependency $p is not installed here"
done
for program in "$root"/usr/bin/*; do
  for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
    owners=$( (dpkg -S "*/$lib" 2>/dev/null || true) | cut -d: -f1 | tr ', ' '\n\n' | sed '/^$/d' | sort -u)
    [ -n "$owners" ] || fail "no installed package holds $lib, which $(basename "$program") loads"
    grep -qxF -f <(echo "$owners") <<<"$depends" ||
      fail "$lib, which $(basename "$program") loads, comes from $owners, not a dependency of the package"
  done
done
echo "dependencies: $(echo $depends)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$bin" --version)" = "pgw52 $version" ] || fail "--version says '$("$bin" --version)', not 'pgw52 $version'"
verbose=$("$bin" --version --verbose)
for lib in SQLite libpq cairo libcurl; do
  grep -q "^$lib [0-9]" <<<"$verbose" || fail "--version --verbose does not name the version of $lib"
done
echo "$verbose"

MANPAGER=cat MANWIDTH=80 man -l "$root/usr/share/man/man1/pgw52.1.gz" 2>&1 | grep -q "^EXIT STATUS" ||
  fail "the manual page does not render"
commands=$(bash --norc --noprofile -c "source '$root/usr/share/bash-completion/completions/pgw52' &&
  COMP_WORDS=(pgw52 '') && COMP_CWORD=1 && _pgw52 && echo \${COMPREPLY[*]}")
[ "$commands" = "init run outbox cheques positive-pay pending cheque reprint calibrate" ] || fail "the completion offers '$commands' for the commands"
echo "manual page and completion: installed and working"

# The English catalogue, found from where the program was unpacked; Spanish without it.
[ -f "$root/usr/share/locale/en/LC_MESSAGES/pgw52.mo" ] || fail "no usr/share/locale/en/LC_MESSAGES/pgw52.mo in the package"
LC_ALL=C.UTF-8 LANGUAGE=en "$bin" --help | grep -q '^Options:$' || fail "under LANGUAGE=en the help is not in English"
LC_ALL= LANGUAGE= LANG= "$bin" --help | grep -q '^Opciones:$' || fail "without a locale the help is not in Spanish"
echo "messages: Spanish, and English under an English locale"

# The fonts' snippet, enabled as fontconfig's own are, finds Tahoma.
[ "$(readlink "$root/etc/fonts/conf.d/65-pgw52-fonts.conf")" = /usr/share/fontconfig/conf.avail/65-pgw52-fonts.conf ] ||
  fail "etc/fonts/conf.d/65-pgw52-fonts.conf does not link to the snippet"
cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <include>$root/usr/share/fontconfig/conf.avail/65-pgw52-fonts.conf</include>
</fontconfig>
EOF
FONTCONFIG_FILE=$scratch/fonts.conf fc-match -f '%{file}\n' Tahoma | grep -q '^/usr/share/wine/fonts/tahoma' ||
  fail "with the snippet, fontconfig does not find Tahoma"

# A posting run of the installed program, read no configuration file of the user.
work=$scratch/demo
mkdir -p "$work/salida"
export XDG_CONFIG_HOME=$work/config PGW52_CONFIG=
"$bin" init --db "$work/empresa.db" --demo
"$bin" run --verbose --db "$work/empresa.db" --user tesorero --application TESORERIA --company EMP01 \
  --mode post --destination MetaFile --tmpfile "$work/salida/cheques" --print no \
  N:OP-0001 N:OP-0002 N:OP-0003 G:GL-0001 </dev/null
pages=$(ls "$work/salida" | grep -c '^cheques[0-9]\{3\}\.wmf$' || true)
listed=$(tr -d '\r' <"$work/salida/cheques.wkv" | grep -c '\.wmf$' || true)
[ "$pages" -gt 0 ] && [ "$pages" = "$listed" ] || fail "the run left $pages pages and a page list naming $listed"

# cmake --install under another prefix puts the snippet's link below that prefix.
DESTDIR=$scratch/local cmake --install "$build" --prefix /usr/local >/dev/null
[ -x "$scratch/local/usr/local/bin/pgw52" ] && [ -L "$scratch/local/usr/local/etc/fonts/conf.d/65-pgw52-fonts.conf" ] ||
  fail "cmake --install --prefix /usr/local did not install the program and the fonts' link below /usr/local"

echo "Package check passed: $deb"

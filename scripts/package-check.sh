#!/bin/bash
# Makes the two Debian packages from a build folder (pgw52, the command line;
# pgw52-escritorio, the desktop), runs lintian on them, unpacks both into a
# scratch root (no container: dpkg-deb -x) and runs the installed programs
# from there: their dependencies (none of Qt for pgw52), --version, the manual
# pages, the completion, the desktop's menu entry, icon and metainfo, the
# English messages, the fonts' snippet and a posting run on the sample company.
#   package-check.sh [BUILD_FOLDER]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "package check: $*" >&2
  exit 1
}

cmake --build "$build" >/dev/null
rm -f "$build"/pgw52_*.deb "$build"/pgw52-escritorio_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pgw52_*.deb)
desk=$(ls "$build"/pgw52-escritorio_*.deb 2>/dev/null || true)
[ -n "$desk" ] || fail "no pgw52-escritorio package: the build found no Qt 6 (scripts/install-deps.sh test)"
echo "== packages $deb $desk"

# lintian at its default level: no error or warning; a tag the packages
# override is shown with the reason its override gives.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh test)"
tags=$(lintian --show-overrides "$deb" "$desk" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$tags" ] || echo "$tags"
! grep -q '^[EW]: ' <<<"$tags" || fail "lintian reports errors or warnings"
echo "lintian: no errors or warnings"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$desk" "$root"
bin=$root/usr/bin/pgw52
[ -x "$bin" ] || fail "no usr/bin/pgw52 in the package"
# The programs of a package, as their paths in the root.
programs_of() {
  dpkg-deb -c "$1" | awk '$6 ~ /^\.\/usr\/bin\/[^\/]+$/ {sub(/^\./, "", $6); print $6}'
}
[ "$(programs_of "$deb")" = /usr/bin/pgw52 ] || fail "$deb holds other programs than usr/bin/pgw52: $(programs_of "$deb")"
[ "$(programs_of "$desk")" = /usr/bin/pgw52-escritorio ] || fail "$desk holds other programs than usr/bin/pgw52-escritorio"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package_version=$(dpkg-deb -f "$deb" Version)

# The program's modules in a package, as their paths in the root.
modules_of() {
  dpkg-deb -c "$1" | awk '$6 ~ /^\.\/usr\/lib\/[^\/]+\/pgw52\/[^\/]+\.so$/ {sub(/^\./, "", $6); print $6}'
}
modules=$(modules_of "$deb" | xargs -r -n1 basename | sort | tr '\n' ' ')
[ "$modules" = "pgw52-cups.so pgw52-mail.so pgw52-postgresql.so " ] ||
  fail "$deb holds the modules '$modules', not pgw52-cups.so pgw52-mail.so pgw52-postgresql.so in usr/lib/<multiarch>/pgw52"

# A package's names in its Depends, one a line.
depends_of() {
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sed '/^$/d' | sort -u
}

# Dependencies: every package named is installed here (but pgw52 itself), and
# every shared library a program of the package loads comes from one of them.
check_depends() {
  local package=$1 depends p program lib owners
  depends=$(depends_of "$package")
  for p in $depends; do
    [ "$p" = pgw52 ] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fail "dependency $p is not installed here"
  done
  for program in $(programs_of "$package") $(modules_of "$package"); do
    for lib in $(objdump -p "$root$program" | awk '$1 == "NEEDED" {print $2}'); do
      owners=$( (dpkg -S "*/$lib" 2>/dev/null || true) | cut -d: -f1 | tr ', ' '\n\n' | sed '/^$/d' | sort -u)
      [ -n "$owners" ] || fail "no installed package holds $lib, which $(basename "$program") loads"
      grep -qxF -f <(echo "$owners") <<<"$depends" ||
        fail "$lib, which $(basename "$program") loads, comes from $owners, not a dependency of $(basename "$package")"
    done
  done
  echo "dependencies of $(dpkg-deb -f "$package" Package): $(echo $depends)"
}
check_depends "$deb"
check_depends "$desk"
for p in fonts-liberation2 fonts-wine fonts-ebgaramond; do
  grep -qx "$p" <(depends_of "$deb") || fail "pgw52 does not depend on $p"
done
[ "$(dpkg-deb -f "$desk" Version)" = "$package_version" ] || fail "the two packages have different versions"
dpkg-deb -f "$desk" Depends | grep -qE "(^|, )pgw52 \(= $package_version\)" ||
  fail "pgw52-escritorio does not depend on pgw52 of its own version"

# pgw52 alone pulls no Qt: not through the packages it depends on, however
# deep, nor through the libraries its program loads.
closure=$scratch/closure
depends_of "$deb" >"$closure.todo"
: >"$closure"
while [ -s "$closure.todo" ]; do
  p=$(head -n1 "$closure.todo")
  sed -i 1d "$closure.todo"
  grep -qxF "$p" "$closure" && continue
  echo "$p" >>"$closure"
  dpkg-query -W -f='${Depends},${Pre-Depends}\n' "$p" 2>/dev/null | tr ',|' '\n\n' |
    sed 's/(.*)//; s/:any//; s/^ *//; s/ *$//' | sed '/^$/d' >>"$closure.todo" || true
done
! grep -i 'qt' "$closure" >/dev/null || fail "pgw52 pulls Qt through its dependencies: $(grep -i qt "$closure" | tr '\n' ' ')"
! ldd "$bin" | grep -i 'libQt' >/dev/null || fail "pgw52 loads a Qt library"
# libpq, libcurl, GMime and CUPS come only with the module that needs them.
! ldd "$bin" | grep -E 'lib(pq|curl|gmime|cups)' >/dev/null || fail "pgw52 loads what only its modules need"
echo "pgw52 alone: $(wc -l <"$closure") packages in its dependencies, none of Qt"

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
for command in init run outbox cheques positive-pay pending errors cheque reprint users calibrate; do
  case " $commands " in *" $command "*) ;; *) fail "the completion offers '$commands' for the commands, not $command" ;; esac
done
echo "manual page and completion: installed and working"

# The desktop: its version and help with no display, its manual page, and a
# menu entry whose program and icon are in the package.
desktop_bin=$root/usr/bin/pgw52-escritorio
said=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$desktop_bin" --version) ||
  fail "pgw52-escritorio --version failed: $said"
[ "$said" = "pgw52-escritorio $version" ] || fail "pgw52-escritorio --version says '$said', not 'pgw52-escritorio $version'"
desktop_manual=$(MANPAGER=cat MANWIDTH=80 man -l "$root/usr/share/man/man1/pgw52-escritorio.1.gz" 2>&1)
grep -q "^EXIT STATUS" <<<"$desktop_manual" || fail "the desktop's manual page does not render"
# Every option of its --help is in its manual page.
options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$desktop_bin" --help | grep -o -- '--[a-z-]*' | sort -u)
grep -qx -- '--config' <<<"$options" || fail "pgw52-escritorio --help does not list --config"
for option in $options; do
  grep -q -- "$option" <<<"$desktop_manual" || fail "the desktop's manual page does not describe $option"
done
entry=$root/usr/share/applications/pgw52-escritorio.desktop
grep -qx 'Categories=Office;Finance;' "$entry" || fail "the menu entry is not in Office;Finance;"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "the menu entry starts '$exec_line', which the package does not hold"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the menu entry's icon $icon is not in the package"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.pgw52.escritorio.metainfo.xml" >/dev/null ||
  fail "the desktop's metainfo does not validate"
echo "desktop: $said, manual page, menu entry, icon and metainfo"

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

echo "Package check passed: $deb $desk"

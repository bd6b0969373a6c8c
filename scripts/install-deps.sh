#!/bin/bash
# Installs the Debian packages that pgw52 needs and that are missing.
#   install-deps.sh run    what building and running the check run needs
#   install-deps.sh test   also what the test suite needs (servers, tools, Qt 6 for the desktop, clang-format and clang-tidy)
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config gettext
  libsqlite3-dev libpq-dev libcairo2-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev
  libcurl4-openssl-dev libgmime-3.0-dev libfmt-dev libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgtest-dev
  libuemf-dev libcups2-dev cups-client poppler-utils
  fonts-liberation2 fonts-wine fonts-ebgaramond sqlite3
  qt6-translations-l10n
)
test_packages=(
  postgresql cups printer-driver-cups-pdf python3 python3-aiosmtpd iproute2
  dpkg-dev binutils man-db groff-base fontconfig lintian appstream
  qt6-base-dev qt6-translations-l10n
  clang-format clang-tidy
)

wanted=("${build_packages[@]}")
if [ "${1:-run}" = "test" ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

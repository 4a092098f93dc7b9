#!/bin/sh
# Installs every Debian package Vendaro needs to build, run and test.
# Idempotent; run as root or through sudo.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libvulkan-dev
  libxml2-dev libxmlsec1-dev libxmlsec1-openssl libssl-dev
  libcurl4-openssl-dev libcups2-dev libxlsxwriter-dev
  libqrencode-dev libicu-dev zlib1g-dev zbar-tools qt6-translations-l10n
  libpq-dev postgresql-15
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev
  cups cups-client cups-bsd xmlsec1 openssl libxml2-utils
  python3 python3-aiosmtpd
  fonts-dejavu-core xauth xvfb
  openbox xdotool x11-utils x11-xserver-utils imagemagick
  dbus dbus-x11 at-spi2-core python3-pyatspi
  libreoffice-calc-nogui libreoffice-writer-nogui poppler-utils weasyprint
"

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: run as root or install sudo" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
missing=""
for pkg in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
    echo "install-deps: installing$missing"
    $SUDO apt-get update
    # shellcheck disable=SC2086
    $SUDO apt-get install -y --no-install-recommends $PACKAGES
fi

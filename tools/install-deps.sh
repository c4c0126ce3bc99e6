#!/bin/bash
# Installs the Debian packages that building, running and testing need (idempotent).
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libpugixml-dev libcpp-httplib-dev nlohmann-json3-dev libfreexl-dev libzip-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev fonts-wqy-microhei xdg-utils
)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xauth x11-utils xdotool imagemagick chromium poppler-utils clang-format git)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

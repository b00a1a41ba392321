#!/usr/bin/env bash
# Installs what building, running and testing Zelvora needs on Debian 12.
# Idempotent: packages already present are skipped, so repeated runs are quick.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  libsqlite3-dev sqlite3
  libboost-dev
  nlohmann-json3-dev
  libssl-dev
  libgtest-dev googletest
  libbenchmark-dev
  libxml2-utils
  nodejs npm
  chromium
  zbar-tools
  fonts-noto-color-emoji
)
# `make fuzz` alone needs clang with its libFuzzer and sanitizer runtimes.
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm may come with node itself rather than as a Debian package.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = npm ] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -y </dev/null
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# The browser tests drive Debian's chromium through playwright-core and
# check the page's QR codes against an independent encoder (qrcode) and
# decoder (zbarimg); the lock file pins the versions and no browser is ever
# downloaded.
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/package.json" ] && { [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/qrcode" ]; }; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund </dev/null)
fi

#!/usr/bin/env bash
# Installs what Zelvora needs on Debian 12, for one purpose:
#   install-deps.sh run    building and running the program (`make run`)
#   install-deps.sh        that and everything the tests and benchmarks need
#   install-deps.sh fuzz   that and clang for the fuzz targets
# Idempotent: packages already present are skipped, so repeated runs are quick.
set -euo pipefail

purpose="${1:-test}"
case "$purpose" in
  run | test | fuzz) ;;
  *) echo "usage: $0 [run|test|fuzz]" >&2; exit 2 ;;
esac

# The program: compiler and libraries, and node, which joins and checks the
# page at build time.
PACKAGES=(
  g++ cmake make pkg-config
  libsqlite3-dev
  libboost-dev
  nlohmann-json3-dev
  libssl-dev
  nodejs
)
if [ "$purpose" != run ]; then
  PACKAGES+=(
    sqlite3
    libgtest-dev googletest
    libbenchmark-dev
    libxml2-utils
    npm
    chromium
    zbar-tools
    fonts-noto-color-emoji
  )
fi
# `make fuzz` alone needs clang with its libFuzzer and sanitizer runtimes.
if [ "$purpose" = fuzz ]; then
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
  for p in "${missing[@]+"${missing[@]}"}"; do [ "$p" = npm ] || filtered+=("$p"); done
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

[ "$purpose" = run ] && exit 0

# The browser tests drive Debian's chromium through playwright-core and
# check the page's QR codes against an independent encoder (qrcode) and
# decoder (zbarimg); the lock file pins the versions and no browser is ever
# downloaded. npm ci runs again whenever node_modules no longer holds what
# the lock file pins (a fresh clone, or a lock file changed by a pull).
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/package-lock.json" ] && ! node "$here/scripts/node-modules-current.mjs" "$here"; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund </dev/null)
fi

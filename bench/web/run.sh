#!/usr/bin/env bash
# The browser benchmark: builds the program and the book maker, then times
# every screen on a big generated book in Debian's chromium (see
# screens.mjs). Not part of `make test`; run after `make build`:
#   bash bench/web/run.sh [build-dir] [--vouchers N] [--runs N]
set -euo pipefail
build="${1:-build}"
shift || true
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$build" -j "${JOBS:-6}" --target zelvora zelvora_bench_book
exec node "$here/screens.mjs" --build "$build" "$@"

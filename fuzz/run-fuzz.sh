#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each
# for a bounded time, in parallel. Usage: fuzz/run-fuzz.sh [build-dir]
# FUZZ_SECONDS (default 60) bounds each target; FUZZ_JOBS (default 4) how
# many run at once; FUZZ_TARGETS picks some of them by name. A crash leaves its input in <build-dir>/findings/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-4}"

CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# The page embedder runs during the build; a leak report there is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-8}" --target fuzzers

work="$build/fuzz-run"
findings="$build/findings"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
    local name="$1" seeds="$2" extra="$3"
    local corpus="$work/corpus-$name"
    mkdir -p "$corpus"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    local rc=0
    # shellcheck disable=SC2086
    (cd "$work" && "$build/$name" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/$name-" -print_final_stats=1 $extra >"$work/$name.log" 2>&1) || rc=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo "?")
    if [ $rc -eq 0 ]; then
        echo "  $name: ${seconds}s, $runs runs, no finding"
    else
        echo "  $name: FAILED (exit $rc), see $work/$name.log and $findings/"
    fi
    return $rc
}

restore_seeds="$work/seeds-restore"
ZELVORA_FUZZ_SEED_DIR="$restore_seeds" "$build/fuzz_backup_restore" -runs=0 >/dev/null 2>&1 || true

echo "Fuzzing each target for ${seconds}s ($jobs at a time):"
status=0
pids=()
names=(fuzz_json_records fuzz_tally_xml fuzz_http_request fuzz_backup_restore)
seedsof=("$here/corpus/json" "$here/corpus/tally_xml" "$here/corpus/http" "$restore_seeds")
extras=("-max_len=8192" "-max_len=65536" "-max_len=16384 -dict=$here/http.dict" "-max_len=1048576")
for i in "${!names[@]}"; do
    # FUZZ_TARGETS (names separated by blanks) runs only those.
    if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" ${names[$i]} "* ]]; then continue; fi
    run_one "${names[$i]}" "${seedsof[$i]}" "${extras[$i]}" &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status

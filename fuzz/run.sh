#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan, UBSan) in build-fuzz/ and runs each for SECONDS
# (default 60). Fails on a crash, a sanitizer report, a leak, or one input taking over 10 s.
#   fuzz/run.sh [SECONDS] [HARNESS...]     e.g. fuzz/run.sh 600 fuzz_log fuzz_ini
# Each harness grows its corpus in build-fuzz/corpus/NAME, starting from fuzz/corpus/NAME, the
# tests' fixtures and, where it exists, the real files beside the project (read, never written).
# A failing input is kept as build-fuzz/artifacts/NAME-crash-*; the run's log is in
# build-fuzz/logs/NAME.log and its executions are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
build=${ORVALIS_FUZZ_BUILD:-build-fuzz}
realdata=${ORVALIS_REALDATA:-$root/../shared/realdata}
fixtures=$root/tests/mapeditor/fixtures

ORVALIS_WANT_FUZZ=1 ./scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

# name | extra corpus folders (read only) | libFuzzer options
harnesses=(
    "fuzz_answer||"
    "fuzz_live||"
    "fuzz_log||-max_len=16384"
    "fuzz_session||-max_len=16384"
    "fuzz_firmware|$realdata/firmware|-max_len=70000"
    "fuzz_ini||"
    "fuzz_codec||"
    "fuzz_wideband||"
    "fuzz_mapfile||"
    "fuzz_xmlmap|$fixtures|-max_len=16384"
    "fuzz_inimap|$fixtures $realdata/maps|"
)

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
# Sizes that matter to the firmware reader, made here rather than kept in the repository.
firmware=$build/corpus/fuzz_firmware
mkdir -p "$firmware"
for n in 40000 40001 49999 50000 65535 65536 65537; do
    [ -e "$firmware/size-$n" ] || head -c "$n" /dev/zero >"$firmware/size-$n"
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for entry in "${harnesses[@]}"; do
    IFS='|' read -r name extra options <<<"$entry"
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
    [ -x "$build/bin/$name" ] || continue
    work=$build/corpus/$name
    mkdir -p "$work"
    dirs=("$work")
    [ -d "fuzz/corpus/${name#fuzz_}" ] && dirs+=("fuzz/corpus/${name#fuzz_}")
    for d in $extra; do [ -d "$d" ] && dirs+=("$d"); done
    log=$build/logs/$name.log
    echo "== $name: ${seconds}s"
    # shellcheck disable=SC2086
    if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" $options \
        "${dirs[@]}" >"$log" 2>&1; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        summary+=("$name: ${execs:-?} executions in ${seconds}s")
    else
        failed+=("$name")
        summary+=("$name: FAILED (see $log)")
        tail -n 60 "$log" >&2
    fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan, in build/fuzz) and runs one or
# all of them for a given time, one fuzzer process at a time at the lowest priority.
#
# Usage: bench/fuzz.sh TARGET|all SECONDS
#   targets: text_reader parse_detector session_ini sql_splitter date_format number_parser
#            bad_file_roundtrip
# Seeds come from tests/fuzz/corpus/TARGET; inputs the run finds go to build/fuzz/inputs/TARGET
# (not into the repository). Every crash, timeout or out-of-memory input is copied to
# tests/fuzz/crashes/TARGET, where the test run replays it (fuzz.replay.TARGET), so commit it
# with its fix.
#   KESTRIN_BUILD_PREFIX=cmd   runs the build through cmd (e.g. a machine-wide build lock)
#   KEEP_GOING=1               go on after a finding (libFuzzer's fork mode with one job)
#   FUZZ_NO_BUILD=1            run the programs as they are, without building them first
#   FUZZ_MAX_LEN=n             longest input tried (default 8192 bytes)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
all=(text_reader parse_detector session_ini sql_splitter date_format number_parser bad_file_roundtrip)
[[ $# -eq 2 ]] || { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
target=$1
seconds=$2
if [[ $target == all ]]; then
    targets=("${all[@]}")
else
    [[ " ${all[*]} " == *" $target "* ]] || { echo "unknown target: $target" >&2; exit 2; }
    targets=("$target")
fi

build=$root/build/fuzz
prefix=()
[[ -z "${KESTRIN_BUILD_PREFIX:-}" ]] || read -r -a prefix <<<"$KESTRIN_BUILD_PREFIX"
if [[ -z "${FUZZ_NO_BUILD:-}" ]]; then
    if [[ ! -f $build/build.ninja ]]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
            -DCMAKE_CXX_COMPILER=clang++ -DKESTRIN_FUZZ=ON -DKESTRIN_BUILD_TESTS=OFF
    fi
    "${prefix[@]}" cmake --build "$build" -j2 --target "${targets[@]/%/_fuzzer}"
fi

# The targets write their input to a scratch file (the readers and the session loader read files);
# saving a session syncs every write, which costs little on a memory file system.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

summary=()
for t in "${targets[@]}"; do
    work=$build/inputs/$t
    artifacts=$build/artifacts/$t
    crashes=$root/tests/fuzz/crashes/$t
    mkdir -p "$work" "$artifacts" "$crashes"
    log=$build/$t.log
    mode=()
    [[ -z "${KEEP_GOING:-}" ]] || mode=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    echo "== $t for ${seconds}s (log: $log)"
    start=$(date +%s)
    set +e
    # Fork mode writes a log per job into the current folder.
    cd "$work"
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
        nice -n 19 "$build/fuzz/${t}_fuzzer" "$work" "$root/tests/fuzz/corpus/$t" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -workers=1 -jobs=1 \
        -max_len="${FUZZ_MAX_LEN:-8192}" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "${mode[@]}" >"$log" 2>&1
    status=$?
    cd "$root"
    set -e
    elapsed=$(($(date +%s) - start))
    found=0
    for f in "$artifacts"/*; do
        [[ -f $f ]] || continue
        cp -n "$f" "$crashes/" && found=$((found + 1))
        rm -f "$f"
    done
    execs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
    [[ -n $execs ]] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
    summary+=("$(printf '%-20s %6ss %12s execs  %-22s findings %s  exit %s' "$t" "$elapsed" "${execs:-?}" \
        "${cov:-cov: ?}" "$found" "$status")")
done
printf '%s\n' "${summary[@]}"

#!/usr/bin/env bash
# Throughput of the text import path on one generated CSV of about 1 GiB, beside two peers:
#   wc -l                 the scan floor (reads every byte, does nothing else)
#   Python csv            a common reader that splits every field
#   BlockReader           Kestrin's block reader: decoding and line splitting
#   LineCounter           Kestrin's line counter (what opening a file costs before reading it)
#   TxtReader             Kestrin's text reader: Open, HasNext/Next, ColumnValue of every column
# For each: wall time, MB/s, peak resident memory, and the ratio to wc -l. Then wc -l and the text
# reader once more on the file's first 50 MiB, below the in-memory limit (a file copied into
# memory when opened).
#
# Usage: bench/text_reader_bench.sh [size in MiB, default 1024]
#   KESTRIN_BENCH_FILE=path   where the CSV goes (default /tmp/kestrin-bench-PID.csv)
#   KEEP_BENCH_FILE=1         keep the CSV afterwards, and reuse it when it already exists
# Needs the Release build:  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
#   -DKESTRIN_SANITIZE=OFF -DKESTRIN_BUILD_BENCHMARKS=ON -DKESTRIN_BUILD_TESTS=OFF \
#   -DCMAKE_CXX_FLAGS="-Wno-error=restrict -Wno-error=format-truncation"
#   && cmake --build build/bench --target text_reader_bench
# (GCC 12 at -O3 reports false -Wrestrict and -Wformat-truncation findings in a few engine files.)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${KESTRIN_BENCH_BIN:-$root/build/bench/bench/text_reader_bench}
size_mib=${1:-1024}
file=${KESTRIN_BENCH_FILE:-/tmp/kestrin-bench-$$.csv}
work=$(mktemp -d /tmp/kestrin-bench-work.XXXXXX)
trap 'rm -rf "$work"; [[ -n "${KEEP_BENCH_FILE:-}" ]] || rm -f "$file"' EXIT

[[ -x "$bin" ]] || { echo "missing $bin (build the text_reader_bench target first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package 'time')" >&2; exit 1; }

if [[ -n "${KEEP_BENCH_FILE:-}" && -s "$file" ]]; then
    echo "Reusing $file"
else
echo "Generating $size_mib MiB CSV at $file ..."
python3 - "$file" "$size_mib" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
rnd = random.Random(1)
words = ["alpha", "beta", "gamma", "delta", "Müller", "Straße", "café", "naïve", "ømega", "quote"]
rows = []
for i in range(400000):
    text = " ".join(rnd.choice(words) for _ in range(rnd.randint(2, 6)))
    if i % 3 == 0:
        text += ', with "doubled" quotes'.replace('"', '""')
    if i % 5 == 0:
        text += ", a, b; c"
    rows.append('%d,%d,%.2f,%.4f,"%s",%s,%04d-%02d-%02d %02d:%02d:%02d,%04d-%02d-%02dT%02d:%02d:%02d.%03d,"%s",%d\n' % (
        i, rnd.randint(-100000, 100000), rnd.uniform(0, 100000), rnd.uniform(-1, 1), text,
        rnd.choice(words), rnd.randint(1990, 2030), rnd.randint(1, 12), rnd.randint(1, 28),
        rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59), rnd.randint(1990, 2030),
        rnd.randint(1, 12), rnd.randint(1, 28), rnd.randint(0, 23), rnd.randint(0, 59),
        rnd.randint(0, 59), rnd.randint(0, 999), rnd.choice(words) + " " + str(i), rnd.randint(0, 1)))
block = "".join(rows).encode("utf-8")
header = b"id,qty,price,ratio,comment,word,created,updated,label,flag\n"
with open(path, "wb") as f:
    f.write(header)
    written = len(header)
    while written < size:
        part = block[: size - written] if size - written < len(block) else block
        if len(part) < len(block):
            part = part[: part.rfind(b"\n") + 1] or part
        f.write(part)
        written += len(part)
        if len(part) < len(block):
            break
PY
fi
bytes=$(stat -c %s "$file")
cat "$file" > /dev/null # into the page cache, so every reader starts alike

cat > "$work/pycsv.py" <<'PY'
import csv, sys
fields = 0
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.reader(f):
        for value in row:
            fields += 1
print(fields)
PY

# run NAME RUNS COMMAND...: best wall time of RUNS runs, with the peak RSS of that run.
declare -A secs rss
run() {
    local name=$1 runs=$2 best="" bestrss="" i start end t m
    shift 2
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/rss" "$@" > "$work/out" 2>&1
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        m=$(tail -1 "$work/rss")
        if [[ -z "$best" || $t -lt $best ]]; then best=$t; bestrss=$m; fi
    done
    secs[$name]=$best
    rss[$name]=$bestrss
    printf '  %-18s %s\n' "$name" "$(grep -E '^[A-Za-z0-9]+/|^[0-9]| lines' "$work/out" | tail -1 | tr -s ' ' | cut -c1-110)"
}

has_bench() { "$bin" --file="$file" --benchmark_list_tests=true | grep -q "^$1/"; }

echo "Measuring ($bytes bytes) ..."
run "wc -l" 3 wc -l "$file"
run "BlockReader" 3 "$bin" --file="$file" --benchmark_filter="^BlockReader/"
run "LineCounter" 3 "$bin" --file="$file" --benchmark_filter="^LineCounter/"
run "LineCounter64MiB" 1 "$bin" --file="$file" --benchmark_filter="^LineCounter64MiB/"
if has_bench TxtReader; then run "TxtReader" 2 "$bin" --file="$file" --benchmark_filter="^TxtReader/"; fi
run "Python csv" 1 python3 "$work/pycsv.py" "$file"

echo
printf '%-18s %10s %10s %12s %10s %12s\n' "reader" "seconds" "MB/s" "peak RSS MiB" "x wc -l" "x Python csv"
for name in "wc -l" "Python csv" "BlockReader" "LineCounter" "LineCounter64MiB" "TxtReader"; do
    [[ -n "${secs[$name]:-}" ]] || continue
    awk -v n="$name" -v us="${secs[$name]}" -v kb="${rss[$name]}" -v b="$bytes" \
        -v wc="${secs[wc -l]}" -v py="${secs[Python csv]}" 'BEGIN {
        printf "%-18s %10.3f %10.0f %12.1f %10.3f %12.2f\n", n, us / 1e6, b / us, kb / 1024, wc / us, py / us }'
done

small="$work/small.csv"
head -c $((50 << 20)) "$file" > "$small"
small_bytes=$(stat -c %s "$small")
echo
echo "Measuring the first 50 MiB ($small_bytes bytes, held in memory) ..."
run "wc -l 50MiB" 3 wc -l "$small"
if has_bench TxtReader; then run "TxtReader 50MiB" 3 "$bin" --file="$small" --benchmark_filter="^TxtReader/"; fi
echo
printf '%-18s %10s %10s %12s %10s\n' "reader" "seconds" "MB/s" "peak RSS MiB" "x wc -l"
for name in "wc -l 50MiB" "TxtReader 50MiB"; do
    [[ -n "${secs[$name]:-}" ]] || continue
    awk -v n="$name" -v us="${secs[$name]}" -v kb="${rss[$name]}" -v b="$small_bytes" \
        -v wc="${secs[wc -l 50MiB]}" 'BEGIN {
        printf "%-18s %10.3f %10.0f %12.1f %10.3f\n", n, us / 1e6, b / us, kb / 1024, wc / us }'
done

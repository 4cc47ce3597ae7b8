#!/usr/bin/env bash
# Rows per second of Kestrin's table writer beside psql \copy, on a throwaway PostgreSQL server:
#   \copy           1,000,000 generated rows of 8 columns loaded by psql from a CSV file
#   Append          the same rows through TPostgresWriter (multi-row INSERT statements of 100 rows)
#   Upsert          100,000 rows through TPostgresWriter (one statement per row), half of them
#                   updating rows that exist, half inserting new ones
# Columns: integer key, text with quotes, decimal, integer, timestamp written with a to_timestamp
# format, boolean, two texts.
#
# Usage: bench/writer_bench.sh [rows, default 1000000] [upsert rows, default 100000]
# Needs the Release build (see bench/text_reader_bench.sh) and its writer_bench target:
#   cmake --build build/bench --target writer_bench
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
bin=${KESTRIN_BENCH_BIN:-$root/build/bench/bench/writer_bench}
rows=${1:-1000000}
upsert_rows=${2:-100000}

[[ -x "$bin" ]] || { echo "missing $bin (build the writer_bench target first)" >&2; exit 1; }
command -v psql >/dev/null || { echo "missing psql" >&2; exit 1; }

bench_start kestrin-writer-bench

echo "Generating $rows rows ..."
"$bin" --csv="$work/rows.csv" --rows="$rows"
chmod 644 "$work/rows.csv"

psql -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" -c "$(table_sql bench_copy "")"
start=$(now_us)
psql -q -v ON_ERROR_STOP=1 -c "\\copy bench_copy FROM '$work/rows.csv' WITH (FORMAT csv)"
copy_us=$(( $(now_us) - start ))

psql -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" -c "$(table_sql bench_rows "")"
start=$(now_us)
"$bin" --mode=Append --rows="$rows" --table=bench_rows
append_us=$(( $(now_us) - start ))

same=$(psql -At -c "SELECT count(*) FROM (SELECT * FROM bench_copy EXCEPT ALL SELECT * FROM bench_rows) d")
echo "rows of \\copy missing from the writer's table: $same"

psql -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" -c "$(table_sql bench_upsert "PRIMARY KEY")" \
    -c "INSERT INTO bench_upsert (id, note) SELECT g, 'old' FROM generate_series(1, $((upsert_rows / 2))) g"
start=$(now_us)
"$bin" --mode=Upsert --rows="$upsert_rows" --table=bench_upsert --key=id
upsert_us=$(( $(now_us) - start ))

echo
printf '%-28s %10s %12s %12s\n' "load" "seconds" "rows/s" "x \\copy"
awk -v r="$rows" -v u="$upsert_rows" -v c="$copy_us" -v a="$append_us" -v p="$upsert_us" 'BEGIN {
    printf "%-28s %10.3f %12.0f %12.3f\n", "psql \\copy", c / 1e6, r / (c / 1e6), 1
    printf "%-28s %10.3f %12.0f %12.3f\n", "writer Append (values_array)", a / 1e6, r / (a / 1e6), c / a
    printf "%-28s %10.3f %12.0f %12s\n", "writer Upsert (one_by_one)", p / 1e6, u / (p / 1e6), "-" }'

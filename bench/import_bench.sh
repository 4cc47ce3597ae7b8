#!/usr/bin/env bash
# Rows per second of a whole unattended import (`kestrin session=... logfile=...`) beside psql
# \copy and pgloader, each into an empty table of a throwaway PostgreSQL server:
#   Append   ROWS generated rows of 8 columns (integer key, quoted text with commas and quotes,
#            decimal, integer, timestamp, boolean, two texts) from one CSV file with a header row
#   Append with 1% rejected: the same file with every 100th row's amount too large for the column,
#            which the database refuses (kestrin isolates each such row; \copy would refuse the file)
#   Upsert   the first UPSERT_ROWS of them into a table already holding half of them, beside psql
#            running one INSERT ... ON CONFLICT DO UPDATE statement per row
# and the peak resident memory of kestrin for each (GNU time). Every loaded table is compared with
# the \copy one.
#
# Usage: bench/import_bench.sh [ROWS, default 1000000] [UPSERT_ROWS, default 100000]
# Needs the Release program:  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#                             cmake --build build/release --target kestrin
# (or KESTRIN_BIN=/path/to/kestrin). pgloader (Debian package) is installed when missing; with
# KESTRIN_BENCH_NO_PGLOADER=1 it is left out. KESTRIN_BENCH_KESTRIN_ONLY=1 leaves out pgloader
# and the psql per-row upserts (\copy stays: it is the reference every table is compared with).
# KESTRIN_BENCH_INSERT_ROUTE=1 also times both Append loads and the Upsert with config.ini's
# FastRoutes=0 (the INSERT statements alone, one statement per row). kestrin runs with a
# config.ini of its own in the work folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
kestrin=${KESTRIN_BIN:-$root/build/release/src/kestrin}
rows=${1:-1000000}
upsert_rows=${2:-100000}

[[ -x "$kestrin" ]] || { echo "missing $kestrin (build the Release program first, see the header)" >&2; exit 1; }
command -v psql >/dev/null || { echo "missing psql" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

use_pgloader=1
kestrin_only=${KESTRIN_BENCH_KESTRIN_ONLY:-0}
if [ "${KESTRIN_BENCH_NO_PGLOADER:-0}" = 1 ] || [ "$kestrin_only" = 1 ]; then
    use_pgloader=0
elif ! command -v pgloader >/dev/null; then
    echo "Installing pgloader ..."
    sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends pgloader >/dev/null; then
        echo "pgloader could not be installed; it is left out" >&2
        use_pgloader=0
    fi
fi

bench_start kestrin-import-bench
sql() { psql -X -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" "$@"; }

echo "Generating $rows rows and $upsert_rows upsert statements ..."
python3 - "$work/rows.csv" "$rows" "$work/upsert.sql" "$upsert_rows" <<'PY'
import random, sys
path, rows, upsert_path, upsert_rows = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
rnd = random.Random(7)
words = ["alpha", "brook", "cinder", "delta", "ember", "fjord", "grove", "harbor"]
with open(path, "w", newline="") as f, open(upsert_path, "w") as u:
    f.write("id,note,amount,qty,created,flag,t1,t2\r\n")
    for i in range(1, rows + 1):
        note = '%s, "%s" %d' % (rnd.choice(words), rnd.choice(words), i)
        amount = "%d.%02d" % (rnd.randrange(0, 10**9), rnd.randrange(100))
        qty = rnd.randrange(-1000, 1000)
        created = "20%02d-%02d-%02d %02d:%02d:%02d" % (rnd.randrange(10, 25), rnd.randrange(1, 13),
                                                      rnd.randrange(1, 29), rnd.randrange(24),
                                                      rnd.randrange(60), rnd.randrange(60))
        flag = rnd.choice(["true", "false"])
        t1 = rnd.choice(words) * rnd.randrange(1, 4)
        t2 = "row %d of %d" % (i, rows)
        f.write('%d,"%s",%s,%d,%s,%s,%s,%s\r\n' % (i, note.replace('"', '""'), amount, qty, created, flag, t1, t2))
        if i <= upsert_rows:
            u.write("INSERT INTO bench_upsert_psql VALUES (%d, '%s', %s, %d, '%s', %s, '%s', '%s') "
                    "ON CONFLICT (id) DO UPDATE SET note = EXCLUDED.note, amount = EXCLUDED.amount, "
                    "qty = EXCLUDED.qty, created = EXCLUDED.created, flag = EXCLUDED.flag, "
                    "t1 = EXCLUDED.t1, t2 = EXCLUDED.t2;\n"
                    % (i, note.replace("'", "''"), amount, qty, created, flag, t1, t2))
PY
head -n $((upsert_rows + 1)) "$work/rows.csv" >"$work/upsert.csv"
# Every 100th row (from the 50th on) gets an amount numeric(12,2) cannot hold.
python3 - "$work/rows.csv" "$work/bad.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline="") as f, open(sys.argv[2], "w", newline="") as out:
    writer = csv.writer(out, lineterminator="\r\n")
    for n, row in enumerate(csv.reader(f)):
        if n > 0 and n % 100 == 50:
            row[2] = "12345678901234.5"
        writer.writerow(row)
PY
chmod 644 "$work"/*.csv "$work"/*.sql

# A session of `source` into `table`; the logon is in the session, the password comes from
# PGPASSWORD (libpq reads it when the session has none).
write_session() { # session source table load_type [update_key]
    cat >"$1" <<SESSION
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$2
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
DestSchema=public
DestTable=$3
LoadType=$4
UpdateKey=${5:-}
DestFields=id###|note###|amount###|qty###|created##YYYY-MM-DD HH24:MI:SS#|flag###|t1###|t2###
ErrorsToAllow=0
SESSION
    kestrin_target_db_section >>"$1"
}

# kestrin's own config.ini; FastRoutes is set per run.
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME/Kestrin"
set_fast_routes() { printf '[DBImport]\nFastRoutes=%s\n' "$1" >"$XDG_DATA_HOME/Kestrin/config.ini"; }
set_fast_routes 1

# Runs kestrin on a session; sets run_us and rss_kb.
run_kestrin() { # session log
    local start
    start=$(now_us)
    /usr/bin/time -v -o "$work/time.txt" "$kestrin" "session=$1" "logfile=$2"
    run_us=$(($(now_us) - start))
    rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
    if ! grep -q "End Convert" "$2"; then
        echo "kestrin did not finish the session; its log:" >&2
        cat "$2" >&2
        exit 1
    fi
}

differs_from_copy() { # table
    sql -At -c "SELECT (SELECT count(*) FROM (SELECT * FROM bench_copy EXCEPT ALL SELECT * FROM $1) a)
                     + (SELECT count(*) FROM (SELECT * FROM $1 EXCEPT ALL SELECT * FROM bench_copy) b)" | tail -1
}

echo "psql \\copy ..."
sql -c "$(table_sql bench_copy "")"
start=$(now_us)
sql -c "\\copy bench_copy FROM '$work/rows.csv' WITH (FORMAT csv, HEADER true)"
copy_us=$(($(now_us) - start))

echo "kestrin Append ..."
sql -c "$(table_sql bench_kestrin "")"
write_session "$work/append.ldr" "$work/rows.csv" bench_kestrin 0
run_kestrin "$work/append.ldr" "$work/append.log"
append_us=$run_us append_rss=$rss_kb
echo "  rows differing from \\copy: $(differs_from_copy bench_kestrin)"

echo "kestrin Append, 1% of the rows rejected ..."
sql -c "$(table_sql bench_bad "")"
write_session "$work/bad.ldr" "$work/bad.csv" bench_bad 0
run_kestrin "$work/bad.ldr" "$work/bad.log"
bad_us=$run_us bad_rss=$rss_kb
echo "  rows rejected: $(($(wc -l <"$work/bad_bad.txt") - 1)), rows differing from \\copy: $(sql -At -c "SELECT count(*) FROM (
        (SELECT * FROM bench_copy WHERE id % 100 <> 50 EXCEPT ALL SELECT * FROM bench_bad)
        UNION ALL (SELECT * FROM bench_bad EXCEPT ALL SELECT * FROM bench_copy)) d" | tail -1)"

insert_us=0 insert_bad_us=0
if [ "${KESTRIN_BENCH_INSERT_ROUTE:-0}" = 1 ]; then
    echo "kestrin Append and Append with 1% rejected, INSERT statements only (FastRoutes=0) ..."
    set_fast_routes 0
    sql -c "$(table_sql bench_kestrin "")"
    run_kestrin "$work/append.ldr" "$work/append-insert.log"
    insert_us=$run_us
    sql -c "$(table_sql bench_bad "")"
    rm -f "$work/bad_bad.txt"
    run_kestrin "$work/bad.ldr" "$work/bad-insert.log"
    insert_bad_us=$run_us
    set_fast_routes 1
fi

if [ "$use_pgloader" = 1 ]; then
    echo "pgloader ..."
    sql -c "$(table_sql bench_pgloader "")"
    cat >"$work/load.pgl" <<PGL
LOAD CSV
     FROM '$work/rows.csv' (id, note, amount, qty, created, flag, t1, t2)
     INTO postgresql://$KESTRIN_PG_USER@$KESTRIN_PG_HOST:$KESTRIN_PG_PORT/$KESTRIN_PG_DATABASE
     TARGET TABLE bench_pgloader
     WITH skip header = 1,
          fields optionally enclosed by '"',
          fields escaped by double-quote,
          fields terminated by ','
;
PGL
    start=$(now_us)
    if pgloader --quiet "$work/load.pgl" >"$work/pgloader.out" 2>&1; then
        pgloader_us=$(($(now_us) - start))
        echo "  rows differing from \\copy: $(differs_from_copy bench_pgloader)"
    else
        echo "pgloader failed; it is left out:" >&2
        tail -20 "$work/pgloader.out" >&2
        use_pgloader=0
    fi
fi

if [ "$kestrin_only" = 1 ]; then
    echo "Upsert: kestrin ..."
else
    echo "Upsert: kestrin, then psql INSERT ... ON CONFLICT one row per statement ..."
fi
half=$((upsert_rows / 2))
for t in bench_upsert_kestrin bench_upsert_psql; do
    sql -c "$(table_sql $t "PRIMARY KEY")" \
        -c "INSERT INTO $t (id, note) SELECT g, 'old' FROM generate_series(1, $half) g"
done
write_session "$work/upsert.ldr" "$work/upsert.csv" bench_upsert_kestrin 3 id
run_kestrin "$work/upsert.ldr" "$work/upsert.log"
upsert_us=$run_us upsert_rss=$rss_kb
one_row_us=0
if [ "${KESTRIN_BENCH_INSERT_ROUTE:-0}" = 1 ]; then
    echo "kestrin Upsert, one statement per row (FastRoutes=0) ..."
    sql -c "$(table_sql bench_upsert_rows "PRIMARY KEY")" \
        -c "INSERT INTO bench_upsert_rows (id, note) SELECT g, 'old' FROM generate_series(1, $half) g"
    write_session "$work/upsert-rows.ldr" "$work/upsert.csv" bench_upsert_rows 3 id
    set_fast_routes 0
    run_kestrin "$work/upsert-rows.ldr" "$work/upsert-rows.log"
    one_row_us=$run_us
    set_fast_routes 1
    echo "  rows differing from the batched Upsert: $(sql -At -c "SELECT count(*) FROM (
        (SELECT * FROM bench_upsert_kestrin EXCEPT ALL SELECT * FROM bench_upsert_rows)
        UNION ALL (SELECT * FROM bench_upsert_rows EXCEPT ALL SELECT * FROM bench_upsert_kestrin)) d" | tail -1)"
fi
if [ "$kestrin_only" = 1 ]; then
    # What the per-row upserts would leave: the first rows of the \copy table.
    sql -c "INSERT INTO bench_upsert_psql SELECT * FROM bench_copy WHERE id <= $upsert_rows
            ON CONFLICT (id) DO UPDATE SET note = EXCLUDED.note, amount = EXCLUDED.amount, qty = EXCLUDED.qty,
            created = EXCLUDED.created, flag = EXCLUDED.flag, t1 = EXCLUDED.t1, t2 = EXCLUDED.t2"
    psql_upsert_us=0
else
    start=$(now_us)
    psql -X -q -v ON_ERROR_STOP=1 -f "$work/upsert.sql" >/dev/null
    psql_upsert_us=$(($(now_us) - start))
fi
echo "  rows differing between the two: $(sql -At -c "SELECT count(*) FROM (
        (SELECT * FROM bench_upsert_kestrin EXCEPT ALL SELECT * FROM bench_upsert_psql)
        UNION ALL (SELECT * FROM bench_upsert_psql EXCEPT ALL SELECT * FROM bench_upsert_kestrin)) d" | tail -1)"

echo
printf '%-40s %10s %12s %10s %14s\n' "load" "seconds" "rows/s" "ratio" "peak RSS (MB)"
awk -v r="$rows" -v u="$upsert_rows" -v c="$copy_us" -v a="$append_us" -v ar="$append_rss" \
    -v g="${pgloader_us:-0}" -v p="$upsert_us" -v pr="$upsert_rss" -v q="$psql_upsert_us" \
    -v b="$bad_us" -v br="$bad_rss" -v ia="$insert_us" -v ib="$insert_bad_us" -v o="$one_row_us" 'BEGIN {
    printf "%-40s %10.2f %12.0f %10s %14s\n", "psql \\copy (Append)", c / 1e6, r / (c / 1e6), "1.000", "-"
    printf "%-40s %10.2f %12.0f %10.3f %14.1f\n", "kestrin session (Append)", a / 1e6, r / (a / 1e6), c / a, ar / 1024
    printf "%-40s %10.2f %12.0f %10.3f %14.1f\n", "kestrin session (Append, 1% rejected)", b / 1e6, r / (b / 1e6), c / b, br / 1024
    if (ia > 0) printf "%-40s %10.2f %12.0f %10.3f %14s\n", "kestrin INSERT route (Append)", ia / 1e6, r / (ia / 1e6), c / ia, "-"
    if (ib > 0) printf "%-40s %10.2f %12.0f %10.3f %14s\n", "kestrin INSERT route (1% rejected)", ib / 1e6, r / (ib / 1e6), c / ib, "-"
    if (g > 0) printf "%-40s %10.2f %12.0f %10.3f %14s\n", "pgloader (Append)", g / 1e6, r / (g / 1e6), c / g, "-"
    if (q > 0) {
        printf "%-40s %10.2f %12.0f %10s %14s\n", "psql INSERT ON CONFLICT per row (Upsert)", q / 1e6, u / (q / 1e6), "1.000", "-"
        printf "%-40s %10.2f %12.0f %10.3f %14.1f\n", "kestrin session (Upsert)", p / 1e6, u / (p / 1e6), q / p, pr / 1024
        if (o > 0) printf "%-40s %10.2f %12.0f %10.3f %14s\n", "kestrin one row per statement (Upsert)", o / 1e6, u / (o / 1e6), q / o, "-"
    } else {
        printf "%-40s %10.2f %12.0f %10s %14.1f\n", "kestrin session (Upsert)", p / 1e6, u / (p / 1e6), "-", pr / 1024
    }
}'
echo "(ratio: the load's speed as a share of psql \\copy for Append, of psql per-row upserts for Upsert)"

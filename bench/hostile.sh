#!/usr/bin/env bash
# Hostile input at full size: each file either loads or ends with a clear message, in bounded
# memory and time. For each case the file is generated in a work folder under /tmp, the unattended
# program runs a session of it into a throwaway PostgreSQL server under GNU time (and, for the
# reader cases, kestrin_showrecords --count reads it alone), and the script prints the outcome,
# the wall time and the peak resident memory:
#   nobreak     2 GiB without a line break
#   strayquote  1 GiB of records, multi-line, with an unclosed quote at the start of the first one
#   wide        100,000 columns (header and 1,000 records), two of them selected
#   field100m   one record with a quoted field of 100 MiB, then ordinary records
#   nul         100,000 records, every 1,000th with a NUL byte in a field
#   badutf8     1 GiB of UTF-8 with invalid bytes in the middle
#   oddheader   header names of quotes, semicolons and "--", columns of the same names
#   bigkeys     a session file with keys (and values) of 10 MiB
# Records longer than the record size limit (config.ini [TextSource] MaxRecordSize, default
# 256 MiB) end reading with the line number; memory stays near that limit plus a few blocks.
#
# Usage: bench/hostile.sh [case ...]   (default: every case)
#   KESTRIN_BIN, KESTRIN_SHOWRECORDS_BIN   the programs (default: the Release build, build/rel)
#   FIELD_MIB                              the size of field100m's field (default 100)
# Needs the Release build:  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release \
#   -DKESTRIN_SANITIZE=OFF -DKESTRIN_BUILD_TESTS=OFF \
#   -DCMAKE_CXX_FLAGS="-Wno-error=restrict -Wno-error=format-truncation"
#   && cmake --build build/rel --target kestrin kestrin_showrecords
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
kestrin=${KESTRIN_BIN:-$root/build/rel/src/kestrin}
showrecords=${KESTRIN_SHOWRECORDS_BIN:-$root/build/rel/tools/kestrin_showrecords}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(nobreak strayquote wide field100m nul badutf8 oddheader bigkeys)

for bin in "$kestrin" "$showrecords"; do
    [[ -x "$bin" ]] || { echo "missing $bin (build the Release programs first, see the header)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

bench_start kestrin-hostile
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
sql() { psql -X -q -At -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" "$@"; }

# A session of SOURCE into TABLE (Append); FIELDS is its DestFields, MORE adds lines to [Load].
write_session() { # session source table fields [more]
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
LoadType=0
DestFields=$4
ErrorsToAllow=0
${5:-}
SESSION
    kestrin_target_db_section >>"$1"
}

# Runs COMMAND under GNU time with a one-hour guard; prints wall seconds and peak memory.
measure() { # label command...
    local label=$1 start status=0
    shift
    start=$(now_us)
    timeout 3600 /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || status=$?
    local us=$(($(now_us) - start))
    local rss
    rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
    printf '  %-12s %8.1f s  %8d MiB peak  exit %d\n' "$label" "$(echo "$us / 1000000" | bc -l)" \
        $((${rss:-0} / 1024)) "$status"
}

# Runs the session; prints time, memory, the rows loaded and the log's errors and totals.
run_session() { # session table
    rm -f "$work/run.log"
    measure kestrin "$kestrin" "session=$1" "logfile=$work/run.log"
    echo "  rows in $2: $(sql -c "SELECT count(*) FROM $2" | tail -1)"
    grep -aE '\[error\]|\[warn\]|Total Convert Records|Maxinum|stops there' "$work/run.log" | cut -c1-300 |
        sed 's/^/  log: /' | head -8 || true
    # The server's reason for the first rejected row, if any.
    grep -a -m1 -E '^ERROR:|^The value' "$work/run.log" | cut -c1-200 | sed 's/^/  log: first rejection: /' || true
}

# Reads FILE alone through the text reader.
run_reader() { # file [options...]
    measure showrecords "$showrecords" "$@" --header --count
    tail -2 "$work/out.txt" | cut -c1-300 | sed 's/^/  out: /'
}

case_nobreak() {
    echo "nobreak: 2 GiB without a line break"
    local f=$work/nobreak.csv
    { printf 'id,note\n'; head -c $((2 << 30)) /dev/zero | tr '\0' 'x'; } >"$f"
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id integer, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###"
    run_reader "$f"
    run_session "$work/s.ldr" hostile
    rm -f "$f"
}

case_strayquote() {
    echo "strayquote: 1 GiB, multi-line, unclosed quote at the start of the first record"
    local f=$work/strayquote.csv
    python3 - "$f" <<'PY'
import sys
row = b"".join(b"%d,plain text of row %d\n" % (i, i) for i in range(1, 100001))
with open(sys.argv[1], "wb") as f:
    f.write(b'id,note\n"')
    while f.tell() < (1 << 30):
        f.write(row)
PY
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id text, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###" "SourceMultiLine=-1"
    run_reader "$f" --multiline
    run_session "$work/s.ldr" hostile
    rm -f "$f"
}

case_wide() {
    echo "wide: 100,000 columns, 1,000 records, the first and last selected"
    local f=$work/wide.csv
    python3 - "$f" <<'PY'
import sys
n = 100000
with open(sys.argv[1], "w") as f:
    f.write(",".join("c%d" % i for i in range(n)) + "\n")
    for r in range(1000):
        f.write(",".join(str(r * n + i) for i in range(n)) + "\n")
PY
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (c0 bigint, c99999 bigint)"
    write_session "$work/s.ldr" "$f" hostile "c0###|c99999###" \
        "$(printf 'Columns=1|100000\nSelectedColumnNames=c0|c99999\nMapColumns=1')"
    run_reader "$f"
    run_session "$work/s.ldr" hostile
    echo "  sum check: $(sql -c "SELECT sum(c99999 - c0) = 1000 * 99999 FROM hostile" | tail -1)"
    rm -f "$f"
}

case_field100m() {
    echo "field100m: a quoted field of ${FIELD_MIB:-100} MiB, then 1,000 ordinary records"
    local f=$work/field100m.csv
    python3 - "$f" "${FIELD_MIB:-100}" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b'id,note\n1,"')
    chunk = b'ab""cd,ef\n' * ((int(sys.argv[2]) << 20) // 10)
    f.write(chunk)
    f.write(b'"\n')
    for i in range(2, 1002):
        f.write(b"%d,row %d\n" % (i, i))
PY
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id integer, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###" "SourceMultiLine=-1"
    run_reader "$f" --multiline
    run_session "$work/s.ldr" hostile
    echo "  long field: $(sql -c "SELECT length(note) FROM hostile WHERE id = 1" | tail -1) characters"
    rm -f "$f"
}

case_nul() {
    echo "nul: 100,000 records, every 1,000th with a NUL byte"
    local f=$work/nul.csv
    python3 - "$f" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"id,note\n")
    for i in range(1, 100001):
        f.write(b"%d,%s\n" % (i, b"before\0after" if i % 1000 == 0 else b"clean"))
PY
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id integer, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###"
    run_reader "$f"
    run_session "$work/s.ldr" hostile
    echo "  bad-row file lines: $(wc -l <"$work/nul_bad.txt" 2>/dev/null || echo none)"
    rm -f "$f"
}

case_badutf8() {
    echo "badutf8: 1 GiB of UTF-8, invalid bytes in the middle"
    local f=$work/badutf8.csv
    python3 - "$f" <<'PY'
import sys
row = "".join("%d,Müller café Straße %d\n" % (i, i) for i in range(100000)).encode()
with open(sys.argv[1], "wb") as f:
    f.write(b"\xef\xbb\xbfid,note\n")
    n = 0
    while f.tell() < (1 << 30):
        f.write(row)
        n += 1
        if n == 200:
            f.write(b"999999999,bad \xff\xfe\xc3( bytes\n")
PY
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id integer, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###"
    run_reader "$f"
    run_session "$work/s.ldr" hostile
    echo "  the bad row: $(sql -c "SELECT note FROM hostile WHERE id = 999999999" | tail -1)"
    rm -f "$f"
}

case_oddheader() {
    echo "oddheader: header names of quotes, semicolons and --"
    local f=$work/oddheader.csv
    printf '%s\n' '"a""; DROP TABLE hostile; --","b;c","--d","e'"'"'f"' '1,2,3,4' '5,6,7,8' >"$f"
    sql -c 'DROP TABLE IF EXISTS hostile; CREATE TABLE hostile ("a""; DROP TABLE hostile; --" text, "b;c" text, "--d" text, "e'"'"'f" text)'
    write_session "$work/s.ldr" "$f" hostile 'a"; DROP TABLE hostile; --###|b;c###|--d###|e'"'"'f###'
    run_session "$work/s.ldr" hostile
    sql -c "SELECT * FROM hostile ORDER BY 1" | sed 's/^/  row: /'
}

case_bigkeys() {
    echo "bigkeys: a session file with keys and values of 10 MiB"
    local f=$work/small.csv
    printf 'id,note\n1,a\n2,b\n' >"$f"
    sql -c "DROP TABLE IF EXISTS hostile; CREATE TABLE hostile (id integer, note text)"
    write_session "$work/s.ldr" "$f" hostile "id###|note###"
    python3 - "$work/s.ldr" <<'PY'
import sys
path = sys.argv[1]
text = open(path).read()
big = "k" * (10 << 20)
extra = "".join("%s%d=%s\n" % (big, i, "v" * (10 << 20)) for i in range(3))
# Before and after the real keys.
text = text.replace("[Load]\n", "[Load]\n" + extra, 1).replace("[TargetDB]", extra + "[TargetDB]")
open(path, "w").write(text)
PY
    ls -l "$work/s.ldr" | awk '{print "  session file: " $5 " bytes"}'
    run_session "$work/s.ldr" hostile
}

for c in "${cases[@]}"; do
    "case_$c"
done

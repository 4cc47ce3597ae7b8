#!/usr/bin/env bash
# The server killed at random moments of large unattended imports. Each round runs a session of
# ROWS records (default 1,000,000) through the program's command line against a throwaway
# PostgreSQL server, once as Append and once as Upsert; at a random moment of the run the server
# is stopped at once (pg_ctl stop -m immediate) and started again after a random pause. After each
# run the script checks that every source record is in exactly one place: in the table, in the
# bad-row file, or among the records the log tells as not processed ("n records not processed",
# the last n); records the log names as undecided ("m records with an unknown outcome", the m
# before those) are all in the table or none of them, and never in the bad-row file. A run that
# does not end within its time limit is a fault too. A run whose logon meets the stopped server, or
# whose session cannot be loaded because the server stays away longer than the reconnection tries,
# never starts: its log says why, and nothing may be loaded. A run ended by a signal is a fault.
# The first run of each mode has no fault: it gives the length of a run, within which the random
# moments fall.
#
# Usage: bench/kill_bench.sh [ROUNDS]   (default 10)
#   KESTRIN_BIN     the program (default: the Release build, build/rel/src/kestrin)
#   ROWS            records per run (default 1000000)
#   MAX_PAUSE_MS    the longest pause of the server between stop and start (default 3000)
#   KILL_AT_MS      every kill at this moment instead of a random one (to replay a fault)
#   KEEP_LOGS       a folder that receives each run's log (ROUND-MODE.log)
# Exit status 1 when any run broke the accounting, hung or died. Not part of the test suite.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
kestrin=${KESTRIN_BIN:-$root/build/rel/src/kestrin}
rounds=${1:-10}
rows=${ROWS:-1000000}
max_pause_ms=${MAX_PAUSE_MS:-3000}
[[ -x "$kestrin" ]] || { echo "missing $kestrin (build the Release program first, see bench/hostile.sh)" >&2; exit 1; }

bench_start kestrin-kill
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
sql() { psql -X -q -At -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning" "$@"; }

# The server again, with synchronous commits: a commit the program was told of must survive an
# immediate stop (the throwaway server's asynchronous commits would lose it, which no client can
# help).
owner=""
[ "$(id -u)" = 0 ] && owner="runuser -u postgres --"
pg_ctl="$owner $(ls -d /usr/lib/postgresql/*/bin | tail -1)/pg_ctl -D $KESTRIN_PG_DATA_DIR/data"
pg_options="-p $KESTRIN_PG_PORT -k $KESTRIN_PG_DATA_DIR -c listen_addresses=127.0.0.1 -c fsync=off"
server_stop() { $pg_ctl -m immediate -w stop >/dev/null 2>&1 || true; }
server_start() { $pg_ctl -l "$KESTRIN_PG_DATA_DIR/server.log" -w -t 60 -o "$pg_options" start >/dev/null; }
server_stop
server_start

src=$work/rows.csv
python3 - "$src" "$rows" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("id,name,amount\n")
    for i in range(1, int(sys.argv[2]) + 1):
        f.write("%d,name %d,%d.%02d\n" % (i, i, i % 100000, i % 100))
PY
bad=$work/rows_bad.txt
sql -c "CREATE TABLE kill_t (id integer PRIMARY KEY, name text, amount numeric(12,2))"

write_session() { # load type
    {
        cat <<SESSION
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$src
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
DestSchema=public
DestTable=kill_t
DestFields=id###|name###|amount###
UpdateKey=id
ErrorsToAllow=0
LoadType=$1
SESSION
        kestrin_target_db_section
    } >"$work/s.ldr"
}

# Checks the accounting of the last run; prints one line and returns 1 on a fault.
check() { # rows log
    sql -c "COPY kill_t (id) TO STDOUT" >"$work/table.txt"
    python3 - "$1" "$work/table.txt" "$bad" "$2" <<'PY'
import collections, os, re, sys
total = int(sys.argv[1])
table = collections.Counter(open(sys.argv[2]).read().split())
bad = collections.Counter()
if os.path.exists(sys.argv[3]):
    for line in open(sys.argv[3], encoding="utf-8-sig", errors="replace").read().splitlines()[1:]:
        if line:
            bad[line[1:].split('"', 1)[0] if line[0] == '"' else line.split(",", 1)[0]] += 1
in_table, in_bad = sum(table.values()), sum(bad.values())
log = open(sys.argv[4], encoding="utf-8", errors="replace").read() if os.path.exists(sys.argv[4]) else ""
def last(words):
    found = re.findall(r"(\d+) " + words, log)
    return int(found[-1]) if found else 0
not_processed, unknown = last("records not processed"), last("records with an unknown outcome")
# A server gone while the program logs on, or for longer than the reconnection tries while the
# session loads: the run never starts and the log says why.
not_started = re.search(r"Can not via \w+ login database", log) is not None or "Start Convert" not in log
if not_started:
    not_processed = total
first_unknown, first_not = total - not_processed - unknown, total - not_processed
faults, undecided_in = [], 0
if first_unknown < 0:
    faults.append("the log tells of more records than the source has")
for i in range(1, total + 1):
    k = str(i)
    t, b = table.pop(k, 0), bad.pop(k, 0)
    if i <= first_unknown:
        if t + b != 1:
            faults.append("record %s: table %d, bad-row file %d" % (k, t, b))
    elif i <= first_not:
        if b or t > 1:
            faults.append("undecided record %s: table %d, bad-row file %d" % (k, t, b))
        undecided_in += t
    elif t + b:
        faults.append("record %s told as not processed: table %d, bad-row file %d" % (k, t, b))
if undecided_in not in (0, unknown):
    faults.append("%d of %d undecided records in the table" % (undecided_in, unknown))
faults += ["table holds %s again or unselected" % k for k, n in table.items() if n > 0]
faults += ["bad-row file holds %s again or unselected" % k for k, n in bad.items() if n > 0]
print("table %d, bad-row file %d, undecided %d (%d in the table), not processed %d%s, reconnected %d: %s" % (
    in_table, in_bad, unknown, undecided_in, not_processed, " (never started)" if not_started else "",
    log.count("Reconnected to the server."),
    "OK" if not faults else "FAULT (%d) %s" % (len(faults), "; ".join(faults[:5]))))
sys.exit(1 if faults else 0)
PY
}

# One run of the session; with a fault when DELAY_MS >= 0. Prints the outcome line.
run() { # mode-name load-type delay-ms pause-ms
    write_session "$2"
    sql -c "TRUNCATE kill_t"
    rm -f "$bad" "$work/run.log"
    local start status=0 us fault=0
    start=$(now_us)
    timeout 1800 "$kestrin" "session=$work/s.ldr" "logfile=$work/run.log" >"$work/out.txt" 2>&1 &
    local pid=$!
    if [ "$3" -ge 0 ]; then
        sleep "$(echo "$3 / 1000" | bc -l)"
        server_stop
        sleep "$(echo "$4 / 1000" | bc -l)"
        server_start
    fi
    wait "$pid" || status=$?
    us=$(($(now_us) - start))
    local line
    line=$(check "$rows" "$work/run.log") || fault=1
    printf '  %-7s kill at %6s ms, pause %5s ms: %6.1f s, exit %d; %s\n' "$1" \
        "$([ "$3" -ge 0 ] && echo "$3" || echo none)" "$([ "$3" -ge 0 ] && echo "$4" || echo -)" \
        "$(echo "$us / 1000000" | bc -l)" "$status" "$line"
    LAST_US=$us
    [ -z "${KEEP_LOGS:-}" ] || cp "$work/run.log" "$KEEP_LOGS/${round:-0}-$1.log" 2>/dev/null || true
    [ "$fault" = 0 ] && [ "$status" -lt 124 ]
}

failures=0
declare -A length
for mode in "Append 0" "Upsert 3"; do
    set -- $mode
    echo "$1: a run without a fault"
    run "$1" "$2" -1 0 || failures=$((failures + 1))
    length[$1]=$((LAST_US / 1000))
done
for round in $(seq "$rounds"); do
    echo "round $round"
    for mode in "Append 0" "Upsert 3"; do
        set -- $mode
        delay=${KILL_AT_MS:-$(python3 -c "import random; print(random.randint(0, ${length[$1]}))")}
        pause=$(python3 -c "import random; print(random.randint(0, $max_pause_ms))")
        run "$1" "$2" "$delay" "$pause" || failures=$((failures + 1))
    done
done
echo "runs with a broken accounting or a hang: $failures"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The run command: installs what is missing, builds a release build and runs Kestrin.
#
#   scripts/run.sh [--host H] [--port P] [--user U] [--database D]
#       The demo: imports samples/orders.csv into the table kestrin_demo.orders through a saved
#       session, unattended (`kestrin session=... logfile=...`), then prints the log, the row count
#       and the rows the database refused. The program's own folders (settings, recent sessions)
#       are a throwaway home in the demo's folder, never the caller's. With no server given, a
#       throwaway PostgreSQL is started on 127.0.0.1 and removed afterwards. A server is given by
#       the options above or by KESTRIN_PG_HOST, KESTRIN_PG_PORT, KESTRIN_PG_USER,
#       KESTRIN_PG_DATABASE; its password comes from KESTRIN_PG_PASSWORD or PGPASSWORD (never from
#       the command line). On a given server only the schema kestrin_demo is touched: its table
#       orders is dropped and created again.
#   scripts/run.sh --window
#       Opens the window (needs a display).
#   scripts/run.sh name=value ...
#       Runs the program with these parameters (the unattended run).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$root/scripts/lib/common.sh"
build="$root/build/release"
kestrin="$build/src/kestrin"

build_program() {
    "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target kestrin
}

demo=1
while [ $# -gt 0 ]; do
    case "$1" in
    --window) demo=0; window=1; shift ;;
    --host) export KESTRIN_PG_HOST=${2:?--host needs a value}; shift 2 ;;
    --port) export KESTRIN_PG_PORT=${2:?--port needs a value}; shift 2 ;;
    --user) export KESTRIN_PG_USER=${2:?--user needs a value}; shift 2 ;;
    --database) export KESTRIN_PG_DATABASE=${2:?--database needs a value}; shift 2 ;;
    --help | -h) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *=*) demo=0; break ;;
    *) echo "run: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

build_program

if [ "${window:-0}" = 1 ]; then
    exec "$kestrin"
elif [ "$demo" = 0 ]; then
    exec "$kestrin" "$@"
fi

# ---- The demo -------------------------------------------------------------------------------
[ -n "${KESTRIN_PG_HOST:-}" ] && [ -z "${KESTRIN_PG_PASSWORD:-}" ] && [ -n "${PGPASSWORD:-}" ] &&
    export KESTRIN_PG_PASSWORD="$PGPASSWORD"

work=$(kestrin_work_folder kestrin-demo)
state="$work/server"
trap 'kestrin_stop_server "$state"' EXIT
kestrin_start_server "$state"

psql_demo() {
    PGPASSWORD="$KESTRIN_PG_PASSWORD" psql -X -q -v ON_ERROR_STOP=1 -h "$KESTRIN_PG_HOST" -p "$KESTRIN_PG_PORT" \
        -U "$KESTRIN_PG_USER" -d "$KESTRIN_PG_DATABASE" "$@"
}

psql_demo <<'SQL'
CREATE SCHEMA IF NOT EXISTS kestrin_demo;
DROP TABLE IF EXISTS kestrin_demo.orders;
CREATE TABLE kestrin_demo.orders (
    order_id   integer PRIMARY KEY,
    customer   text NOT NULL,
    city       text,
    order_date date,
    ship_date  date,
    quantity   integer,
    amount     numeric(10, 2),
    note       text
);
SQL

# The source is copied beside the session, so the bad-row file lands there and not in samples/.
cp "$root/samples/orders.csv" "$work/orders.csv"
session="$work/orders.ldr"
log="$work/orders.log"
# The session carries the logon but no password: libpq takes it from PGPASSWORD, so no file of the
# demo holds it.
cat >"$session" <<SESSION
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$work/orders.csv
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=-1
DestSchema=kestrin_demo
DestTable=orders
LoadType=0
DestFields=order_id###|customer###|city###|order_date##auto detect#|ship_date##DD/MM/YYYY#|quantity###|amount###|note###
ErrorsToAllow=50
SESSION
kestrin_target_db_section >>"$session"

# The program keeps settings, recent sessions and its error log in the user's folders: the demo
# gives it folders of its own, so the caller's home stays as it was.
home="$work/home"
mkdir -p "$home"
echo
echo "run: kestrin session=$session logfile=$log"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    PGPASSWORD="$KESTRIN_PG_PASSWORD" "$kestrin" "session=$session" "logfile=$log"

echo
echo "---- $log"
cat "$log" 2>/dev/null || echo "(no log written)"
echo "---- rows in kestrin_demo.orders: $(psql_demo -At -c 'SELECT count(*) FROM kestrin_demo.orders')"
psql_demo -c 'SELECT * FROM kestrin_demo.orders ORDER BY order_id LIMIT 4' 
for bad in "$work"/orders_bad.*; do
    [ -f "$bad" ] || continue
    echo "---- rows the database refused ($bad):"
    cat "$bad"
done
echo "---- session, log and bad-row file are kept in $work"

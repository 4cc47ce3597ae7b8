# shellcheck shell=bash
# Pieces shared by the database benchmarks: a work folder with a throwaway PostgreSQL server, both
# gone when the script ends, a clock, and the table the benchmarks load. Sourced, not run.

# shellcheck source=scripts/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"

# Sets `work` to a new work folder named after PREFIX, starts the server with its settings in
# $work/state, points psql at it, and stops the server and removes the folder when the script ends.
bench_start() { # prefix
    work=$(kestrin_work_folder "$1")
    trap 'kestrin_stop_server "$work/state"; rm -rf "$work"' EXIT
    kestrin_start_server "$work/state"
    kestrin_use_server
}

# Microseconds since the epoch.
now_us() { echo $(($(date +%s%N) / 1000)); }

# The statements that create the table TABLE anew; KEY is put after its integer column id
# ("PRIMARY KEY" or nothing).
table_sql() { # table key
    echo "DROP TABLE IF EXISTS $1; CREATE TABLE $1 (id integer $2, note text, amount numeric(12,2),
          qty integer, created timestamp, flag boolean, t1 text, t2 text);"
}

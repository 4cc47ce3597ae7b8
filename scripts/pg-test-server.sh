#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL server of a test run.
#
#   pg-test-server.sh start STATE_DIR   initdb into a new temporary folder, start on 127.0.0.1 at a
#                                       free port, create the test database, write STATE_DIR/pg.env
#                                       (KEY='value' lines a shell can source)
#   pg-test-server.sh stop STATE_DIR    stop the server and remove its folder and STATE_DIR/pg.env
#
# An already running server can be named instead through KESTRIN_PG_HOST, KESTRIN_PG_PORT,
# KESTRIN_PG_USER, KESTRIN_PG_PASSWORD and KESTRIN_PG_DATABASE; it is then neither started nor
# stopped. As root, the server runs as the "postgres" system user (initdb refuses root).
set -euo pipefail

command=${1:?usage: pg-test-server.sh start|stop STATE_DIR}
state=${2:?usage: pg-test-server.sh start|stop STATE_DIR}
env_file="$state/pg.env"

pg_bin() {
    local dir
    for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
        [ -x "$dir/initdb" ] && { echo "$dir"; return; }
    done
    command -v pg_config >/dev/null && [ -x "$(pg_config --bindir)/initdb" ] && { pg_config --bindir; return; }
    echo "pg-test-server: no PostgreSQL server binaries (initdb) found" >&2
    exit 1
}

# Runs a command as the server's owner.
as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

stop_server() {
    [ -f "$env_file" ] || return 0
    local data owned
    # shellcheck disable=SC1090
    data=$(. "$env_file" && printf '%s' "${KESTRIN_PG_DATA_DIR:-}")
    # shellcheck disable=SC1090
    owned=$(. "$env_file" && printf '%s' "${KESTRIN_PG_OWNED:-0}")
    if [ "$owned" = 1 ] && [ -n "$data" ] && [ -d "$data" ]; then
        as_owner "$(pg_bin)/pg_ctl" -D "$data/data" -m immediate -w stop >/dev/null 2>&1 || true
        rm -rf "$data"
    fi
    rm -f "$env_file"
}

# A value in single quotes, so that sourcing pg.env gives it back unchanged whatever it holds
# (blanks, ";", "$", quotes): each ' inside becomes '\''.
quote() {
    local q="'\\''"
    printf "'%s'" "${1//\'/$q}"
}

write_env() {
    local value
    for value in "$@"; do
        case "$value" in *$'\n'* | *$'\r'*)
            echo "pg-test-server: a setting with a line break cannot be used" >&2; exit 2 ;;
        esac
    done
    umask 077
    mkdir -p "$state"
    {
        printf 'KESTRIN_PG_HOST=%s\n' "$(quote "$1")"
        printf 'KESTRIN_PG_PORT=%s\n' "$(quote "$2")"
        printf 'KESTRIN_PG_USER=%s\n' "$(quote "$3")"
        printf 'KESTRIN_PG_PASSWORD=%s\n' "$(quote "$4")"
        printf 'KESTRIN_PG_DATABASE=%s\n' "$(quote "$5")"
        printf 'KESTRIN_PG_DATA_DIR=%s\n' "$(quote "${6:-}")"
        printf 'KESTRIN_PG_OWNED=%s\n' "$(quote "${7:-0}")"
    } >"$env_file"
}

start_server() {
    stop_server
    if [ -n "${KESTRIN_PG_HOST:-}" ]; then
        write_env "$KESTRIN_PG_HOST" "${KESTRIN_PG_PORT:-5432}" "${KESTRIN_PG_USER:-postgres}" \
            "${KESTRIN_PG_PASSWORD:-}" "${KESTRIN_PG_DATABASE:-postgres}"
        echo "pg-test-server: using the named server $KESTRIN_PG_HOST:${KESTRIN_PG_PORT:-5432}"
        return
    fi
    local bin data user=kestrin password database=kestrin_test
    bin=$(pg_bin)
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    data=$(mktemp -d /tmp/kestrin-pg.XXXXXX)
    # Record the folder at once, so a failed start is still cleaned up by "stop".
    write_env 127.0.0.1 0 "$user" "$password" "$database" "$data" 1
    printf '%s\n' "$password" >"$data/pwfile"
    [ "$(id -u)" = 0 ] && chown -R postgres "$data"
    chmod 700 "$data"
    as_owner "$bin/initdb" -D "$data/data" -U "$user" --pwfile="$data/pwfile" -E UTF8 --locale=C \
        --auth-local=trust --auth-host=scram-sha-256 >"$data/initdb.log" 2>&1 ||
        { cat "$data/initdb.log" >&2; exit 1; }
    rm -f "$data/pwfile"

    local port tries=0
    while :; do
        port=$((20000 + RANDOM % 20000))
        tries=$((tries + 1))
        if port_is_free "$port" &&
            as_owner "$bin/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 60 \
                -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
                start >/dev/null; then
            break
        fi
        if [ "$tries" -ge 10 ]; then
            cat "$data/server.log" >&2 || true
            echo "pg-test-server: could not start PostgreSQL" >&2
            exit 1
        fi
    done
    as_owner "$bin/psql" -h "$data" -p "$port" -U "$user" -d postgres -v ON_ERROR_STOP=1 -q \
        -c "CREATE DATABASE $database" >/dev/null
    write_env 127.0.0.1 "$port" "$user" "$password" "$database" "$data" 1
    echo "pg-test-server: PostgreSQL $("$bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port, data in $data"
}

case "$command" in
start) start_server ;;
stop) stop_server ;;
*) echo "usage: pg-test-server.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac

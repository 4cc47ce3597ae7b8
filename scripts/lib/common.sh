# shellcheck shell=bash
# Shell pieces shared by scripts/run.sh and the benchmarks in bench/: a work folder, the throwaway
# PostgreSQL server and the logon section of a saved session. Sourced, not run.

kestrin_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Prints the path of a new temporary folder named after PREFIX that every user may read, so that a
# server running as another user (postgres, under root) reads the files put there.
kestrin_work_folder() { # prefix
    local folder
    folder=$(mktemp -d "/tmp/$1.XXXXXX")
    chmod 755 "$folder"
    printf '%s\n' "$folder"
}

# Starts the throwaway server with its settings in STATE (or takes the one KESTRIN_PG_* name) and
# exports those settings, KESTRIN_PG_HOST ... KESTRIN_PG_PASSWORD, into this shell.
kestrin_start_server() { # state
    mkdir -p "$1"
    bash "$kestrin_root/scripts/pg-test-server.sh" start "$1"
    set -a
    # shellcheck disable=SC1091
    . "$1/pg.env"
    set +a
}

# Stops the server kestrin_start_server started with the same STATE; quiet, never fails.
kestrin_stop_server() { # state
    bash "$kestrin_root/scripts/pg-test-server.sh" stop "$1" >/dev/null 2>&1 || true
}

# Points psql and libpq (PGHOST ... PGPASSWORD) at the server kestrin_start_server started.
kestrin_use_server() {
    export PGHOST=$KESTRIN_PG_HOST PGPORT=$KESTRIN_PG_PORT PGUSER=$KESTRIN_PG_USER
    export PGDATABASE=$KESTRIN_PG_DATABASE PGPASSWORD=$KESTRIN_PG_PASSWORD
}

# Prints the [TargetDB] section of a session for that server. It holds no password: the program's
# libpq takes it from PGPASSWORD, so no session file written by a script carries it.
kestrin_target_db_section() {
    cat <<SECTION
[TargetDB]
Server=$KESTRIN_PG_HOST
Port=$KESTRIN_PG_PORT
Username=$KESTRIN_PG_USER
Database=$KESTRIN_PG_DATABASE
Password=
PasswordEncrypted=0
UseSSH=0
DBType=PostgreSQL
SECTION
}

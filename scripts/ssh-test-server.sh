#!/usr/bin/env bash
# Starts or stops the throwaway OpenSSH server of a test run.
#
#   ssh-test-server.sh start STATE_DIR   run sshd on 127.0.0.1 at a free port with its own
#                                        configuration and a fresh host key in a new temporary
#                                        folder; password authentication for a test user with a
#                                        random password; write STATE_DIR/ssh.env
#   ssh-test-server.sh stop STATE_DIR    stop sshd and the sessions it serves, remove the test
#                                        user, the folder and STATE_DIR/ssh.env
#
# The test user is a system user without a shell ("kestrin-ssh-" + a digest of STATE_DIR, so test
# runs of different build trees do not share a password); it can only forward ports to
# 127.0.0.1, and it exists only while the server runs. Creating it and running sshd needs root:
# an ordinary user's start and stop run this script again through sudo when sudo works without
# asking (scripts/test.sh asks for the password once, before the tests). Without root and sudo,
# start writes KESTRIN_SSH_SKIP (the reason) into ssh.env and the SSH tests skip themselves.
# An already running server can be named instead through KESTRIN_SSH_HOST, KESTRIN_SSH_PORT,
# KESTRIN_SSH_USER, KESTRIN_SSH_PASSWORD and KESTRIN_SSH_FINGERPRINT (MD5, "aa:bb:..."); it is
# then neither started nor stopped.
set -euo pipefail

command=${1:?usage: ssh-test-server.sh start|stop STATE_DIR}
state=${2:?usage: ssh-test-server.sh start|stop STATE_DIR}
env_file="$state/ssh.env"
sshd_bin=/usr/sbin/sshd

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The value of setting $1 in ssh.env, as a shell sourcing the file sees it.
value_of() {
    # shellcheck disable=SC1090
    (. "$env_file" && printf '%s' "${!1:-}")
}

# The sshd listeners started with the configuration in folder $1, found by the configuration's
# path in their command line (the folder is unique to one start), whether or not a pid file was
# written.
sshd_pids() {
    local p
    for p in /proc/[0-9]*; do
        if tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qF -- "$1/sshd_config"; then
            echo "${p#/proc/}"
        fi
    done
}

# Stops every sshd listener of folder $1: TERM, then KILL after five seconds.
stop_sshd() {
    local pids
    pids=$(sshd_pids "$1")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    for _ in $(seq 50); do
        [ -n "$(sshd_pids "$1")" ] || return 0
        sleep 0.1
    done
    pids=$(sshd_pids "$1")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
}

# The sshd processes serving sessions of user $1 (the privileged monitor "sshd: USER [priv]" and
# the session process "sshd: USER@notty"); the listener is not among them.
session_pids() {
    local p
    for p in /proc/[0-9]*; do
        if tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q "^sshd: $1\( \|@\|\$\)"; then
            echo "${p#/proc/}"
        fi
    done
}

# Ends the sessions of user $1 and removes the user with its group.
remove_user() {
    local pids
    id -u "$1" >/dev/null 2>&1 || return 0
    pids=$(session_pids "$1")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
    for _ in $(seq 50); do
        userdel "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "ssh-test-server: could not remove the test user $1" >&2
}

stop_server() {
    [ -f "$env_file" ] || return 0
    local dir owned user
    dir=$(value_of KESTRIN_SSH_DIR)
    owned=$(value_of KESTRIN_SSH_OWNED)
    user=$(value_of KESTRIN_SSH_USER)
    if [ "$owned" = 1 ] && [ "$(id -u)" != 0 ]; then
        echo "ssh-test-server: the sshd of $dir and the user $user are left: removing them needs root" >&2
    elif [ "$owned" = 1 ]; then
        if [ -n "$dir" ] && [ -d "$dir" ]; then
            stop_sshd "$dir"
            rm -rf "$dir"
        fi
        case "$user" in kestrin-ssh-*) remove_user "$user" ;; esac
    fi
    rm -f "$env_file"
}

# A value in single quotes, so that sourcing ssh.env gives it back unchanged whatever it holds
# (blanks, ";", "$", quotes): each ' inside becomes '\''.
quote() {
    local q="'\\''"
    printf "'%s'" "${1//\'/$q}"
}

write_env() {
    local value
    for value in "$@"; do
        case "$value" in *$'\n'* | *$'\r'*)
            echo "ssh-test-server: a setting with a line break cannot be used" >&2; exit 2 ;;
        esac
    done
    umask 077
    mkdir -p "$state"
    {
        printf 'KESTRIN_SSH_HOST=%s\n' "$(quote "$1")"
        printf 'KESTRIN_SSH_PORT=%s\n' "$(quote "$2")"
        printf 'KESTRIN_SSH_USER=%s\n' "$(quote "$3")"
        printf 'KESTRIN_SSH_PASSWORD=%s\n' "$(quote "$4")"
        printf 'KESTRIN_SSH_FINGERPRINT=%s\n' "$(quote "$5")"
        printf 'KESTRIN_SSH_DIR=%s\n' "$(quote "${6:-}")"
        printf 'KESTRIN_SSH_OWNED=%s\n' "$(quote "${7:-0}")"
        printf 'KESTRIN_SSH_SKIP=%s\n' "$(quote "${8:-}")"
    } >"$env_file"
    # Run through sudo: the file belongs to the user who ran the tests, who reads it.
    if [ -n "${SUDO_UID:-}" ] && [ "$(id -u)" = 0 ]; then
        chown "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$env_file"
    fi
}

start_server() {
    stop_server
    if [ -n "${KESTRIN_SSH_HOST:-}" ]; then
        write_env "$KESTRIN_SSH_HOST" "${KESTRIN_SSH_PORT:-22}" "${KESTRIN_SSH_USER:?}" \
            "${KESTRIN_SSH_PASSWORD:-}" "${KESTRIN_SSH_FINGERPRINT:-}"
        echo "ssh-test-server: using the named server $KESTRIN_SSH_HOST:${KESTRIN_SSH_PORT:-22}"
        return
    fi
    if [ "$(id -u)" != 0 ]; then
        local reason="starting sshd with a test user needs root or sudo without a password prompt"
        write_env 127.0.0.1 0 "" "" "" "" 0 "$reason"
        echo "ssh-test-server: the SSH tunnel tests are skipped: $reason" >&2
        return
    fi
    [ -x "$sshd_bin" ] || { echo "ssh-test-server: $sshd_bin not found (package openssh-server)" >&2; exit 1; }

    local user dir password fingerprint port tries=0
    user="kestrin-ssh-$(printf '%s' "$(realpath -m "$state")" | md5sum | cut -c1-6)"
    if ! id -u "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s:%s\n' "$user" "$password" | chpasswd
    usermod -U "$user" >/dev/null 2>&1 || true

    dir=$(mktemp -d /tmp/kestrin-ssh.XXXXXX)
    chmod 700 "$dir"
    # Record the folder at once, so a failed start is still cleaned up by "stop".
    write_env 127.0.0.1 0 "$user" "$password" "" "$dir" 1
    ssh-keygen -q -t ed25519 -N '' -C kestrin-test-host -f "$dir/host_ed25519"
    fingerprint=$(ssh-keygen -l -E md5 -f "$dir/host_ed25519.pub" | awk '{print $2}' | sed 's/^MD5://')
    mkdir -p /run/sshd
    chmod 755 /run/sshd

    while :; do
        port=$((20000 + RANDOM % 20000))
        tries=$((tries + 1))
        if port_is_free "$port"; then
            cat >"$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
PidFile $dir/sshd.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
AuthorizedKeysFile none
PermitRootLogin no
PermitEmptyPasswords no
AllowUsers $user
AllowTcpForwarding local
PermitOpen 127.0.0.1:* localhost:*
AllowAgentForwarding no
X11Forwarding no
PermitTTY no
StrictModes no
PrintMotd no
MaxAuthTries 10
MaxStartups 50
LogLevel VERBOSE
CONF
            "$sshd_bin" -t -f "$dir/sshd_config"
            if "$sshd_bin" -f "$dir/sshd_config" -E "$dir/sshd.log"; then
                for _ in $(seq 100); do
                    port_is_free "$port" || break
                    sleep 0.1
                done
                port_is_free "$port" || break
            fi
            # Not listening in time: this sshd must not stay behind when another port is tried.
            stop_sshd "$dir"
            rm -f "$dir/sshd.pid"
        fi
        if [ "$tries" -ge 10 ]; then
            cat "$dir/sshd.log" >&2 || true
            echo "ssh-test-server: could not start sshd" >&2
            stop_server
            exit 1
        fi
    done
    write_env 127.0.0.1 "$port" "$user" "$password" "$fingerprint" "$dir" 1
    echo "ssh-test-server: sshd on 127.0.0.1:$port for user $user, host key MD5:$fingerprint"
}

# Root work of an ordinary user goes through sudo, when sudo needs no password now.
needs_root() {
    case "$command" in
    start) [ -z "${KESTRIN_SSH_HOST:-}" ] ;;
    stop) [ -f "$env_file" ] && [ "$(value_of KESTRIN_SSH_OWNED)" = 1 ] ;;
    *) false ;;
    esac
}
if [ "$(id -u)" != 0 ] && needs_root && command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    # The folder is the caller's, as the other servers' settings files go there too.
    mkdir -p "$state"
    exec sudo -n bash "$0" "$command" "$state"
fi
if [ "$command" = stop ] && [ "$(id -u)" != 0 ] && needs_root; then
    echo "ssh-test-server: stopping the test sshd and removing its test user needs root or sudo" >&2
    exit 1
fi

case "$command" in
start) start_server ;;
stop) stop_server ;;
*) echo "usage: ssh-test-server.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac

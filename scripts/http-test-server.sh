#!/usr/bin/env bash
# Starts or stops the throwaway HTTP and HTTPS server of a test run.
#
#   http-test-server.sh start STATE_DIR   make a throwaway CA and a server certificate for
#                                         127.0.0.1 signed by it (in STATE_DIR/http), start
#                                         http_test_server.py, wait for STATE_DIR/http.env
#   http-test-server.sh stop STATE_DIR    stop the server, remove STATE_DIR/http and http.env
set -euo pipefail

command=${1:?usage: http-test-server.sh start|stop STATE_DIR}
state=${2:?usage: http-test-server.sh start|stop STATE_DIR}
env_file="$state/http.env"
dir="$state/http"
here=$(cd "$(dirname "$0")" && pwd)

stop_server() {
    if [ -f "$env_file" ]; then
        local pid
        pid=$(sed -n 's/^KESTRIN_HTTP_PID=//p' "$env_file")
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    elif [ -f "$dir/server.pid" ]; then
        kill "$(cat "$dir/server.pid")" 2>/dev/null || true
    fi
    rm -rf "$dir" "$env_file"
}

make_certificates() {
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 \
        -subj "/CN=Kestrin Test CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req "${ec[@]}" -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
        -out "$dir/server.pem" -days 2 -extfile "$dir/server.ext" 2>/dev/null
}

start_server() {
    stop_server
    mkdir -p "$dir"
    make_certificates
    python3 "$here/http_test_server.py" "$state" "$dir/server.pem" "$dir/server.key" "$dir/ca.pem" \
        >"$dir/server.log" 2>&1 </dev/null &
    echo $! >"$dir/server.pid"
    local tries=0
    until [ -f "$env_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ] || ! kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
            cat "$dir/server.log" >&2 || true
            echo "http-test-server: the server did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "http-test-server: $(grep -E 'PORT=' "$env_file" | tr '\n' ' ')"
}

case "$command" in
start) start_server ;;
stop) stop_server ;;
*) echo "usage: http-test-server.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite under CTest. The suite starts the servers it
# needs (PostgreSQL, sshd and HTTP on loopback) and stops them at its end. Runs as root or as a
# user who may use sudo (asked once); as a user without sudo the SSH tunnel tests are skipped.
#
#   scripts/test.sh [--plain] [ctest arguments...]
#     --plain   build without sanitizers (build/plain instead of build/asan)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
variant=asan
if [ "${1:-}" = --plain ]; then
    variant=plain
    shift
fi
build="$root/build/$variant"

# An ordinary user needs sudo for what needs root: installing packages and locales, and the SSH
# test server (a test user and sshd). Its password is asked once, here, and kept fresh while the
# tests run; without root and sudo the SSH tunnel tests are skipped.
sudo_keeper=
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -v; then
        parent=$$
        (while kill -0 "$parent" 2>/dev/null && sudo -n -v 2>/dev/null; do sleep 60; done) &
        sudo_keeper=$!
    else
        echo "test: not root and no usable sudo: the SSH tunnel tests will be skipped" >&2
    fi
fi

"$root/scripts/install-deps.sh"

sanitize=ON
[ "$variant" = plain ] && sanitize=OFF
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=$sanitize \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The run command builds an optimised program, where the compiler warns about other things than in
# the test build: make sure it still compiles.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target kestrin

# Should ctest itself be killed, its cleanup fixtures do not run: stop the servers here as well.
stop_all() {
    for s in http ssh pg; do
        bash "$root/scripts/$s-test-server.sh" stop "$build/test-servers" >/dev/null 2>&1 || true
    done
    [ -z "$sudo_keeper" ] || kill "$sudo_keeper" 2>/dev/null || true
}
trap stop_all EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

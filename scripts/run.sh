#!/usr/bin/env bash
# The run command: installs what is missing, builds a release build and starts Kestrin.
# With arguments they go to the program (any parameter selects the unattended run). Without, the
# window opens when a display is present; with no display the unattended run starts instead.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kestrin

if [ $# -gt 0 ]; then
    exec "$build/src/kestrin" "$@"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/src/kestrin"
else
    log="${TMPDIR:-/tmp}/kestrin-run.log"
    echo "run: no display; starting the unattended run (log: $log)"
    exec "$build/src/kestrin" "logfile=$log"
fi

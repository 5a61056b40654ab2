#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tuner. Arguments go to the tuner
# (./run.sh --demo starts it against the built-in simulated ECU).
set -euo pipefail
cd "$(dirname "$0")"
ORVALIS_WANT_XVFB=0 ./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/orvalis ]; then
    exec build/bin/orvalis "$@"
fi
# Until the tuner's window exists, the command-line tool stands in for it.
if [ "${1:-}" = "--demo" ]; then
    # Headless diagnostics against the simulated ECU on a pseudo-terminal, until Ctrl-C.
    shift
    demo=$(mktemp -d)
    build/bin/orvalis-ecusim --warm --link "$demo/ecu" >"$demo/ecusim.out" 2>&1 &
    sim=$!
    trap 'kill $sim 2>/dev/null; rm -rf "$demo"' EXIT
    for _ in $(seq 50); do [ -e "$demo/ecu" ] && break; sleep 0.1; done
    echo "Simulated ECU on $(readlink "$demo/ecu"); Ctrl-C stops." >&2
    build/bin/orvalis-cli diag --device "$demo/ecu" "$@"
    exit $?
fi
if [ $# -eq 0 ]; then
    echo "The tuner's window is not part of this build yet; its command-line tool is:" >&2
    exec build/bin/orvalis-cli --help
fi
exec build/bin/orvalis-cli "$@"

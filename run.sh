#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tuner. Arguments go to the tuner
# (./run.sh --demo starts it against the built-in simulated ECU).
set -euo pipefail
cd "$(dirname "$0")"
ORVALIS_WANT_XVFB=0 ./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: the tuner needs a desktop session (or QT_QPA_PLATFORM=offscreen)." >&2
    echo "Without a window: build/bin/orvalis-cli --help" >&2
    exit 1
fi
exec build/bin/orvalis "$@"

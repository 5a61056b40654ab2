#!/usr/bin/env bash
# Makes the screenshots of docs/ from the real program under Xvfb: the tuner in demo mode
# after a short simulated drive. Needs the build (./run.sh or ./test.sh) and xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
ORVALIS_WANT_XVFB=1 ./scripts/deps.sh
cmake --build build --target orvalis >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A demo folder of its own, with a window size that shows the wide layout.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME/orvalis-demo"
printf '[InterfaceUser]\r\nForm.Width=1040\r\nForm.Height=700\r\n' \
    >"$XDG_DATA_HOME/orvalis-demo/config.ini"
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" \
    build/bin/orvalis --demo --screenshot docs/main-window.png "${1:-40}"
echo "docs/main-window.png"

#!/usr/bin/env bash
# Makes the screenshots of docs/ from the real program under Xvfb: the tuner in demo mode
# after a short simulated drive, and its settings, point view and export windows. Needs the
# build (./run.sh or ./test.sh) and xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
ORVALIS_WANT_XVFB=1 ./scripts/deps.sh
cmake --build build --target orvalis >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
shoot() { xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/orvalis "$@"; }
mkdir -p docs

# A demo folder of its own, with a window size that shows the wide layout.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME/orvalis-demo"
printf '[InterfaceUser]\r\nForm.Width=1040\r\nForm.Height=%s\r\nLiveChart=%s\r\n' \
    "${HEIGHT:-700}" "${CHART:-0}" >"$XDG_DATA_HOME/orvalis-demo/config.ini"
shoot --demo --screenshot "${OUT:-docs/main-window.png}" "${1:-40}"
echo "${OUT:-docs/main-window.png}"
[ -n "${OUT:-}" ] && exit 0

# The point view of the point the drive filled most, from a fresh demo folder.
export XDG_DATA_HOME="$scratch/data-rt"
shoot --demo --screenshot-window rt docs/point-view.png "${2:-20}"
echo "docs/point-view.png"

# The settings and export windows as a first start shows them.
export ORVALIS_HOME="$scratch/home"
mkdir -p "$ORVALIS_HOME"
shoot --screenshot-window settings docs/settings-window.png
shoot --screenshot-window export docs/export-window.png
echo "docs/settings-window.png docs/export-window.png"

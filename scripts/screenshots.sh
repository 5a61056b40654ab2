#!/usr/bin/env bash
# Makes the screenshots of docs/ from the real programs under Xvfb: the tuner in demo mode after
# a short simulated drive, the wideband learning an open-loop point, its BCN difference view after a few minutes of the demo, the main
# window with the live chart, locked points with "Правка", the settings, point view and export
# windows, and the map editor
# with a real calibration-tool map. Needs the build (./run.sh or ./test.sh) and xvfb.
#   scripts/screenshots.sh [MAIN_SECONDS] [RT_SECONDS] [BCN_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
ORVALIS_WANT_XVFB=1 ./scripts/deps.sh
cmake --build build --target orvalis orvamap >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
shoot() { xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/orvalis "$@"; }
mkdir -p docs

# A demo in a folder of its own (a first start), with a window size that shows the wide layout
# and the given lines added to its settings' [InterfaceUser].
#   demo NAME SECONDS OUT.png [SETTING=VALUE...]
demo() {
    local name=$1 seconds=$2 out=$3
    shift 3
    export XDG_DATA_HOME="$scratch/$name"
    mkdir -p "$XDG_DATA_HOME/orvalis-demo"
    {
        printf '[InterfaceUser]\r\nForm.Width=1040\r\nForm.Height=%s\r\n' "${HEIGHT:-700}"
        for line in "$@"; do printf '%s\r\n' "$line"; done
    } >"$XDG_DATA_HOME/orvalis-demo/config.ini"
    shoot --demo --demo-seed 1 --screenshot "$out" "$seconds"
    echo "$out"
}

demo main "${1:-40}" "${OUT:-docs/main-window.png}" "LiveChart=${CHART:-0}"
[ -n "${OUT:-}" ] && exit 0

# The learned BCN against the demo firmware's ("Разница", F12) after a few minutes, and the
# live chart (Ctrl+G), side by side in time.
demo bcn "${3:-180}" docs/bcn-difference.png GridStatus=128 &
bcn=$!
HEIGHT=760 demo chart 40 docs/live-chart.png LiveChart=1
wait "$bcn"

# The wideband learning an open-loop point: the demo's drive begins with a mountain pass; the
# moment in the pass the picture catches depends on the machine's pace (WIDEBAND_SECONDS).
export XDG_DATA_HOME="$scratch/wideband"
mkdir -p "$XDG_DATA_HOME/orvalis-demo"
printf '[InterfaceUser]\r\nForm.Width=1040\r\nForm.Height=760\r\nLiveChart=1\r\n' \
    >"$XDG_DATA_HOME/orvalis-demo/config.ini"
shoot --demo --demo-seed 1 --demo-pulls --screenshot docs/wideband.png "${WIDEBAND_SECONDS:-17.5}"
echo "docs/wideband.png"

# The point view of the point the drive filled most, from a fresh demo folder.
export XDG_DATA_HOME="$scratch/data-rt"
shoot --demo --demo-seed 1 --screenshot-window rt docs/point-view.png "${2:-20}"
echo "docs/point-view.png"

# Locked points and "Правка" on the step, after a short drive.
export XDG_DATA_HOME="$scratch/data-locks"
mkdir -p "$XDG_DATA_HOME/orvalis-demo"
printf '[InterfaceUser]\r\nForm.Width=1040\r\nForm.Height=700\r\n' \
    >"$XDG_DATA_HOME/orvalis-demo/config.ini"
shoot --demo --demo-seed 1 --screenshot-window locks docs/locks-and-undo.png 60
echo "docs/locks-and-undo.png"

# The settings and export windows as a first start shows them.
export ORVALIS_HOME="$scratch/home"
mkdir -p "$ORVALIS_HOME"
shoot --screenshot-window settings docs/settings-window.png
shoot --screenshot-window export docs/export-window.png
echo "docs/settings-window.png docs/export-window.png"

# The map editor with the calibration tool's map of a real firmware, when the real files are
# beside the project.
map=${ORVALIS_REALDATA:-../shared/realdata}/maps/cmgt_dm_bir_olt__dm_clear.ini
if [ -f "$map" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/orvamap --screenshot docs/map-editor.png "$map"
    echo "docs/map-editor.png"
else
    echo "no $map: docs/map-editor.png left as it is" >&2
fi

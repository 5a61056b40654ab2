#!/usr/bin/env bash
# Builds the .deb of a build folder, unpacks it into a scratch root and runs every program from
# there, the tuner offscreen, with the user's folders in scratch too; each run is traced, and a
# shared library that the package's Depends do not bring in fails the check.
#   packaging/check-deb.sh BUILD_DIR CTP_MAP.ini
set -euo pipefail
build=$(cd "$1" && pwd)
map=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log") || {
    cat "$scratch/cpack.log" >&2
    exit 1
}
deb=$(ls "$scratch"/pkg/*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6xml6 qt6-translations-l10n fonts-wine; do
    [[ "$depends" == *"$p"* ]] || { echo "Depends lacks $p: $depends" >&2; exit 1; }
done

dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for f in bin/orvalis-cli bin/orvamap share/applications/orvamap.desktop \
         share/icons/hicolor/scalable/apps/orvamap.svg share/icons/hicolor/48x48/apps/orvamap.png \
         share/orvalis/README; do
    [ -e "$usr/$f" ] || { echo "missing in the package: /usr/$f" >&2; exit 1; }
done
if [ -e "$usr/bin/orvalis" ]; then
    [ -e "$usr/share/applications/orvalis.desktop" ] || { echo "no desktop entry for orvalis" >&2; exit 1; }
    # The live chart's library, which a hand-kept list once left out.
    [[ "$depends" == *libqt6charts6* ]] || { echo "Depends lacks libqt6charts6: $depends" >&2; exit 1; }
fi
grep -q '^Name\[ru\]=' "$usr/share/applications/orvamap.desktop"
grep -q '^Categories=' "$usr/share/applications/orvamap.desktop"

# The user's folders in scratch; Qt and everything else from the system.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
unset ORVALIS_HOME LD_LIBRARY_PATH
mkdir -p "$HOME"

# Every run traced: which shared objects it loaded.
n=0
run() {
    n=$((n + 1))
    strace -f -qq -e trace=openat,mmap -e status=successful -o "$scratch/trace.$n" "$@"
}

run "$usr/bin/orvalis-cli" decode 61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 99 \
    54 80 87 d3 01 6c 00 52 02 2d 00 ff ff 2b c8 51 01 >"$scratch/decode.txt"
grep -q . "$scratch/decode.txt"
# The installed tuner's folders are the XDG ones, even where its own folder is writable.
run "$usr/bin/orvalis-cli" learn </dev/null >/dev/null
[ -d "$XDG_DATA_HOME/orvalis/logs" ] || { echo "no XDG data folder made" >&2; exit 1; }
[ ! -e "$usr/bin/logs" ] && [ ! -e "$usr/bin/config.ini" ]

run "$usr/bin/orvamap" --import-ini "$map" -o "$scratch/map.ovm"
run "$usr/bin/orvamap" --show "$scratch/map.ovm" >"$scratch/show.txt"
grep -q . "$scratch/show.txt"

# The README the programs name is the installed one, never the build machine's source.
[ "$("$usr/bin/orvalis-cli" readme)" = "$(cd "$usr/share/doc/orvalis" && pwd)/README.md" ] ||
    { echo "the installed programs name another README: $("$usr/bin/orvalis-cli" readme)" >&2; exit 1; }

ran="orvalis-cli decode, learn, readme; orvamap --import-ini, --show"
# The tuner's window, drawn offscreen and grabbed: Qt's platform plugin and every library of
# the window are loaded.
if [ -e "$usr/bin/orvalis" ]; then
    run env QT_QPA_PLATFORM=offscreen "$usr/bin/orvalis" --screenshot-window main \
        "$scratch/main.png" 0.5
    [ -s "$scratch/main.png" ] || { echo "the installed tuner drew no window" >&2; exit 1; }
    ran="$ran; orvalis offscreen"
fi

# The simulated ECU: it writes its firmware image, serves, and ends on Ctrl-C.
if [ -e "$usr/bin/orvalis-ecusim" ]; then
    run timeout -s INT 2 "$usr/bin/orvalis-ecusim" --warm --firmware "$scratch/ecu.bin" \
        >"$scratch/ecusim.txt" 2>"$scratch/ecusim.err" || [ $? -eq 124 ]
    grep -q '^/dev/' "$scratch/ecusim.txt" ||
        { echo "the installed simulator served no device" >&2; exit 1; }
    [ "$(stat -c %s "$scratch/ecu.bin")" = 65536 ]
    ran="$ran; orvalis-ecusim"
fi

python3 "$(dirname "$0")/deb-libs-check.py" "$depends" "$scratch/root" "$scratch"/trace.*
echo "installed programs ran: $ran"

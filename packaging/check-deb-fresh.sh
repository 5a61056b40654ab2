#!/usr/bin/env bash
# By hand, as root, not in CI: installs a built package with apt into a fresh Debian made by
# debootstrap (minimal base, no recommended packages) and starts the tuner there, offscreen,
# grabbing its main window. It downloads a base system and the package's dependencies, a few
# hundred megabytes.
#   packaging/check-deb-fresh.sh PACKAGE.deb [OUT.png] [SUITE] [MIRROR]
set -euo pipefail
deb=$(realpath "$1")
out=${2:-}
suite=${3:-bookworm}
# The mirror: the given one, else the first this machine's apt uses for the main archive.
mirror=${4:-$(grep -hoE '^(URIs:|deb) +[a-z]+://[^ ]+' /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list 2>/dev/null | grep -v -- '-security' | head -1 | awk '{print $2}' || true)}
[ -n "$mirror" ] || { echo "check-deb-fresh.sh: no mirror given and none in apt's sources" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "check-deb-fresh.sh: run as root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap

root=$(mktemp -d /var/tmp/orvalis-fresh.XXXXXX)
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -20 "$root.debootstrap.log" >&2
    exit 1
}
rm -f "$root.debootstrap.log"
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc"
chroot "$root" apt-get update -qq
chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")"
chroot "$root" env HOME=/tmp QT_QPA_PLATFORM=offscreen \
    orvalis --screenshot-window main /tmp/main.png
[ -s "$root/tmp/main.png" ] || { echo "the tuner drew no window" >&2; exit 1; }
[ -n "$out" ] && cp "$root/tmp/main.png" "$out"
echo "the tuner started in a fresh $suite with $(basename "$deb") installed by apt"

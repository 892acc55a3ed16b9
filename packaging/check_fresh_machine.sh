#!/usr/bin/env bash
# Installs the Debian package on a machine that has nothing else: a minimal Debian made with
# debootstrap in a temporary folder, entered with chroot. A student's account there assembles
# and runs an example and starts the window. Needs root, debootstrap and the Debian mirror.
#   bash packaging/check_fresh_machine.sh build/tarvix_VERSION_ARCH.deb
set -euo pipefail

deb="$(realpath "$1")"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
mirror="${TARVIX_DEBIAN_MIRROR:-}"
mirror="${mirror:-http://deb.debian.org/debian}"
root="$(mktemp -d /tmp/tarvix-fresh.XXXXXX)"
chmod 755 "$root"  # the new system's own root folder
cleanup() {
    if mountpoint -q "$root/proc"; then
        umount "$root/proc" || umount -l "$root/proc" || true
    fi
    # Never into a file system still mounted inside it.
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() {
    echo "fresh machine check: $*" >&2
    exit 1
}

echo "Making a minimal Debian $suite in $root"
# A machine that cannot make one (no mirror, no right to create device files) says so and skips:
# the package's own check on this machine has run already.
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1; then
    tail -5 "$root.log" >&2
    rm -f "$root.log"
    echo "fresh machine check: SKIPPED, debootstrap could not make a minimal Debian here" >&2
    exit 0
fi
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount --bind /proc "$root/proc" || echo "fresh machine check: no /proc in the new system" >&2
cp "$deb" "$root/tmp/tarvix.deb"

chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
    'apt-get update -qq && apt-get install -y -qq /tmp/tarvix.deb' >/dev/null ||
    fail "apt-get could not install the package"
chroot "$root" useradd -m studente
# As the student, from the home folder: the shipped image, then a shipped source assembled.
chroot "$root" su - studente -c '
    set -e
    tarvix-run /usr/share/tarvix/examples/ciao.exx | tr -d "\r" > ciao.out
    tr -d "\r" < /usr/share/tarvix/examples/ciao.expected | cmp -s - ciao.out
    cp /usr/share/tarvix/examples/eco.axx .
    assembler eco > /dev/null
    tarvix-run -f /usr/share/tarvix/examples/eco.input eco.exx | tr -d "\r" > eco.out
    tr -d "\r" < /usr/share/tarvix/examples/eco.expected | cmp -s - eco.out
    test -r /usr/share/doc/tarvix/help.pdf
    test -r /usr/share/doc/tarvix/scheda.pdf
    test -r /usr/share/qt6/translations/qtbase_it.qm
    status=0
    QT_QPA_PLATFORM=offscreen timeout 5 tarvix 2>/dev/null || status=$?
    test "$status" -eq 124
' || fail "the installed programs did not work for a student on the fresh machine"
echo "fresh machine check: installed on a minimal Debian $suite and used by a student"

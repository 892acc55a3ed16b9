#!/usr/bin/env bash
# Installs the Debian package as a user would on a fresh machine, uses what it installed, and
# removes it again. Needs root or sudo.
#   bash packaging/check_package.sh build/tarvix_VERSION_ARCH.deb
set -euo pipefail

deb="$(realpath "$1")"
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
fail() {
    echo "package check: $*" >&2
    exit 1
}

echo "Installing $deb"
# --reinstall: a package of the same version left by an earlier run must not stand in for this one.
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
    --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
trap 'as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvix >/dev/null' EXIT

for f in /usr/bin/tarvix /usr/bin/assembler /usr/bin/tarvix-run /usr/bin/tarvix-grade \
    /usr/share/doc/tarvix/help.pdf /usr/share/doc/tarvix/scheda.pdf \
    /usr/share/applications/tarvix.desktop /usr/share/icons/hicolor/scalable/apps/tarvix.svg \
    /usr/share/tarvix/examples/ciao.axx /usr/share/tarvix/examples/ciao.exx; do
    [ -e "$f" ] || fail "$f not installed"
done
grep -q '^Exec=tarvix$' /usr/share/applications/tarvix.desktop || fail "the menu entry does not start tarvix"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/tarvix.desktop
fi

work="$(mktemp -d)"
trap 'cd /; rm -rf "$work"; as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvix >/dev/null' EXIT
cd "$work"

# The shipped image, then a shipped source through the installed assembler, from a plain folder.
tarvix-run /usr/share/tarvix/examples/ciao.exx > ciao.out
diff <(tr -d '\r' < ciao.out) <(tr -d '\r' < /usr/share/tarvix/examples/ciao.expected) ||
    fail "tarvix-run ciao.exx gave another output"
cp /usr/share/tarvix/examples/eco.axx .
assembler eco >/dev/null || fail "assembler eco failed"
tarvix-run -f /usr/share/tarvix/examples/eco.input eco.exx > eco.out
diff <(tr -d '\r' < eco.out) <(tr -d '\r' < /usr/share/tarvix/examples/eco.expected) ||
    fail "the assembled eco.exx gave another output"
cp -r /usr/share/tarvix/examples/grading .
(cd grading && tarvix-grade esercitazione.toml consegne/* > ../grade.out) ||
    fail "tarvix-grade on the grading example failed"
grep -q '^rossi  *9  *9  *30.00$' grade.out || fail "tarvix-grade gave another table:$(cat grade.out)"

# The window starts from the menu's command and stays up until it is closed.
QT_QPA_PLATFORM=offscreen timeout 5 tarvix && fail "tarvix ended by itself" || status=$?
[ "${status:-0}" -eq 124 ] || fail "tarvix ended with status ${status:-0} instead of running"
echo "package check: installed, used and removed $(basename "$deb")"

#!/usr/bin/env bash
# The Windows programs under wine against the Linux ones, on every example and on the grading
# example: images, outputs, state files, reports and exit statuses must be the same. The only
# differences allowed are the ones Windows requires, listed here:
#   - text the programs write to the console in text mode (the assembler's messages, tarvix-run's
#     and tarvix-grade's lines on standard error, tarvix-grade's table) ends its lines in CR LF;
#     it is compared with the CRs taken out. tarvix-run writes the program's output and the state
#     file in binary, so those are compared byte for byte.
# A student's folder named "Nicolò De Luca" is assembled, run and graded through its own name.
#   check_windows.sh LINUX_BIN WINDOWS_BIN SOURCE_DIR WORK_DIR
set -euo pipefail

mkdir -p "$4"
linux="$(realpath "$1")"
windows="$(realpath "$2")"
source="$(realpath "$3")"
work="$(realpath "$4")"
export WINEDEBUG=-all
export WINEPREFIX="$work/wine"   # kept inside the build folder, made on the first run

rm -rf "$work/linux" "$work/windows"
mkdir -p "$work/linux" "$work/windows"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run SIDE NAME COMMAND...: runs a command in SIDE's folder, keeping its output, its errors and
# its status under NAME.
run() {
    local side="$1" name="$2"
    shift 2
    local status=0
    (cd "$work/$side" && "$@" >"$name.out" 2>"$name.err") || status=$?
    echo "$status" >"$work/$side/$name.status"
}

both() {
    local name="$1" program="$2"
    shift 2
    run linux "$name" "$linux/$program" "$@"
    run windows "$name" wine "$windows/$program.exe" "$@"
}

same() {  # same FILE: byte for byte
    cmp -s "$work/linux/$1" "$work/windows/$1" || fail "$1 differs"
}

same_text() {  # same_text FILE: with the console's CRs taken out
    cmp -s "$work/linux/$1" <(tr -d '\r' <"$work/windows/$1") || fail "$1 differs"
}

compare() {  # compare NAME [binary]: status, errors, output
    same "$1.status"
    same_text "$1.err"
    if [ "${2:-}" = binary ]; then same "$1.out"; else same_text "$1.out"; fi
}

# wine's first start makes its prefix: done here, so that it is not counted against a program.
start=$(date +%s)
wine "$windows/assembler.exe" --version >/dev/null
echo "wine started in $(($(date +%s) - start)) s"

for axx in "$source"/examples/*.axx; do
    example="$(basename "$axx" .axx)"
    for side in linux windows; do cp "$axx" "$work/$side/"; done
    input=()
    if [ -f "$source/examples/$example.input" ]; then
        for side in linux windows; do cp "$source/examples/$example.input" "$work/$side/"; done
        input=(-f "$example.input")
    fi
    both "$example-assembler" assembler "$example"
    compare "$example-assembler"
    same "$example.exx"
    both "$example-run" tarvix-run "${input[@]}" -s "$example.json" -l 0000-000F "$example.exx"
    compare "$example-run" binary
    same "$example.json"
done

# What goes wrong: a source with an error, an image that does not load, a run cut short, a
# wrong command line.
for side in linux windows; do
    printf '\tMOVE R1, R2\r\n' >"$work/$side/sbagliato.axx"
    printf '0000\r\nFE |\r\nC1 |\r\n' >"$work/$side/ciclo.exx"
done
both errore-assembler assembler sbagliato
compare errore-assembler
both errore-run tarvix-run sbagliato.axx
compare errore-run
both ciclo-run tarvix-run -n 1000 -s - ciclo.exx
compare ciclo-run binary
both uso-run tarvix-run --bogus
compare uso-run
both versione-run tarvix-run --version
compare versione-run
both aiuto-run tarvix-run --help
compare aiuto-run
both aiuto-assembler assembler --help
compare aiuto-assembler

# A name beyond ASCII, for the folder and the files in it.
student="Nicolò De Luca"
for side in linux windows; do
    mkdir -p "$work/$side/$student"
    cp "$source/examples/ciao.axx" "$work/$side/$student/perché.axx"
    cp "$source/examples/eco.axx" "$work/$side/$student/eco.axx"
    printf 'però.\n' >"$work/$side/$student/ingresso è.txt"
done
both nome-assembler assembler "$student/perché"
compare nome-assembler
same "$student/perché.exx"
both nome-run tarvix-run -s "$student/stato è.json" "$student/perché.exx"
compare nome-run binary
same "$student/stato è.json"
both nome-ingresso tarvix-run -f "$student/ingresso è.txt" "$student/eco.axx"
compare nome-ingresso binary

# The class of the grading example, with the student above in it.
if [ -x "$windows/tarvix-grade.exe" ]; then
    for side in linux windows; do
        cp -r "$source/examples/grading" "$work/$side/classe"
        cp "$source/examples/grading/consegne/rossi/esercizio3.axx" \
            "$work/$side/classe/consegne/$student.axx"
    done
    both grade tarvix-grade -j2 --output=rapporti classe/esercitazione.toml \
        classe/consegne/bianchi classe/consegne/rossi classe/consegne/verdi \
        "classe/consegne/$student.axx"
    compare grade
    for report in report.csv report.json report.xml report.html; do
        same "rapporti/$report"
    done
    for feedback in bianchi rossi verdi "$student"; do
        same "rapporti/feedback/$feedback.txt"
        same "rapporti/feedback/$feedback.html"
    done
    # No zip library in the Windows build: an export's .zip is refused with a message that says
    # what to do, before anything is graded.
    (cd "$work/windows/classe" && zip -q -r ../classe.zip consegne)
    run windows zip wine "$windows/tarvix-grade.exe" --output=rapporti-zip \
        classe/esercitazione.toml classe.zip
    [ "$(cat "$work/windows/zip.status")" = 2 ] || fail "a .zip on Windows: status not 2"
    grep -q "estraete l'archivio" "$work/windows/zip.err" || fail "a .zip on Windows: no message"
    [ ! -e "$work/windows/rapporti-zip" ] || fail "a .zip on Windows: reports written"
else
    # Said, not hidden: see scripts/tarvix.sh on pugixml's source.
    echo "SKIPPED: no tarvix-grade.exe to compare (it needs pugixml's source: scripts/tarvix.sh)" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures differences between the Windows and the Linux programs (in $work)" >&2
    exit 1
fi
echo "The Windows programs under wine match the Linux ones."

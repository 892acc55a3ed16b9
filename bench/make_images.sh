#!/bin/sh
# Writes the images the loader is measured with (bench/README.md) into DIR, bench/data by default:
# full_image.exx, 65536 byte lines with a typical source line on every fourth, and
# one_line_image.exx, the same header and first line only.
# Usage: sh bench/make_images.sh [DIR]
set -e
dir=${1:-$(dirname "$0")/data}
awk -v full="$dir/full_image.exx" -v one="$dir/one_line_image.exx" 'BEGIN {
    printf "0000\r\n" > full
    printf "0000\r\n" > one
    for (i = 0; i < 65536; i++) {
        if (i % 4 == 0) {
            line = sprintf("10 | LOOP%d:  LDI 1234, R1    ; load the counter\r\n", i % 100)
        } else {
            line = "3A | \r\n"
        }
        printf "%s", line > full
        if (i == 0) {
            printf "%s", line > one
        }
    }
}'

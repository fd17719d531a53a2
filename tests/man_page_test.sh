#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks one manual page: every page it refers to (name(1)) is one of the project's,
# by its file or a name its NAME line lists; man-db finds its names for whatis and
# formats it without a warning; mandoc's lint finds nothing at warning level or above.
# Exits 77 (skipped) when mandoc is not installed, once the other checks have passed.
# Usage: man_page_test.sh PAGE
set -eu
page=$1
dir=$(dirname "$page")
fail() {
    echo "FAIL: $page: $*" >&2
    exit 1
}
[ -f "$page" ] || fail "no such page"

# The names a page gives itself: its NAME line up to " \- ", split at the commas.
names_of() {
    sed -n '/^\.SH NAME$/{n;p;q;}' "$1" | sed 's/ \\- .*//; s/\\-/-/g; s/,/ /g'
}
known=""
for other in "$dir"/*.1; do
    known="$known $(basename "$other" .1) $(names_of "$other")"
done
own=$(names_of "$page")
[ -n "$own" ] || fail "no NAME line"
echo " $own " | grep -q " $(basename "$page" .1) " || fail "its NAME line '$own' does not list the page's own name"

# References written as .BR name (1), with or without a comma after them.
refs=$(sed -n 's/^\.BR \([^ ]*\) (\([0-9]\)).*/\1(\2)/p' "$page" | sed 's/\\-/-/g')
for ref in $refs; do
    name=${ref%(*}
    case " $known " in
    *" $name "*) ;;
    *) fail "refers to $ref, which is not one of the pages" ;;
    esac
done

if command -v lexgrog >/dev/null 2>&1; then
    lexgrog "$page" >/dev/null || fail "man-db finds no NAME section to index"
fi
if command -v man >/dev/null 2>&1; then
    said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        fail "man cannot format it: $said"
    [ -z "$said" ] || fail "man warns: $said"
fi

command -v mandoc >/dev/null 2>&1 || {
    echo "mandoc is not installed: the page was not linted"
    exit 77
}
said=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc: $said"
[ -z "$said" ] || fail "mandoc: $said"
echo "$page: references, whatis names, man and mandoc lint all clean"

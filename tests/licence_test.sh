#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first lines, and the licence's text is there.
# Usage: licence_test.sh SOURCE_DIR
cd "$1" || exit 2
[ -f COPYING ] && grep -q 'GNU GENERAL PUBLIC LICENSE' COPYING && grep -q 'Version 3' COPYING ||
    { echo "COPYING does not hold the GPL, version 3"; exit 1; }
missing=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt \) \
    -type f -print | while read -r file; do
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
done)
[ -z "$missing" ] || { echo "without the licence's SPDX identifier:"; echo "$missing"; exit 1; }

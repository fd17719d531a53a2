#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first lines, and the licence's text is there.
# Only the project's own files count, wherever the build tree is: in a git checkout the
# files git tracks; otherwise every file outside the build tree (and the Makefile's build/).
# Usage: licence_test.sh SOURCE_DIR BUILD_DIR
cd "$1" || exit 2
build=$2
[ -f COPYING ] && grep -q 'GNU GENERAL PUBLIC LICENSE' COPYING && grep -q 'Version 3' COPYING ||
    { echo "COPYING does not hold the GPL, version 3"; exit 1; }

sources() {
    # The tree's own checkout, not one it merely sits in.
    if git ls-files --error-unmatch CMakeLists.txt >/dev/null 2>&1; then
        git ls-files -- '*.cpp' '*.h' '*.sh' CMakeLists.txt '*/CMakeLists.txt'
    else
        find "$PWD" \( -path "$build" -o -path "$PWD/build" \) -prune -o \
            \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt \) -type f -print
    fi
}

missing=$(sources | while read -r file; do
    [ -f "$file" ] || continue  # deleted, not yet committed
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
done)
[ -z "$missing" ] || { echo "without the licence's SPDX identifier:"; echo "$missing"; exit 1; }

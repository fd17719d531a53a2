#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a temporary prefix, as the Debian package does into
# /usr, and checks what lands there: exactly the programs, desktop entries, icons,
# manual pages (the -sim programs' as links), the command lines' bash completion and
# the package's copyright, changelog and README; entries that validate, of which only
# the window programs' open the hex and S-record types, corvina's by default as
# xdg-mime finds it; and installed windows that start and keep their settings in the
# user's folder, never beside themselves in bin, even run as root.
# Where lintian is installed, it also builds the Debian package from the build tree
# and fails on any error or warning lintian finds in it.
# Usage: install_test.sh BUILD_DIR VERSION SOURCE_DIR
set -eu
build=$1
version=$2
source=$3
work=$(mktemp -d /tmp/cq-install-XXXXXX)
prefix=$work/prefix
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install $build"

programs="corvina quillon corvina-sim quillon-sim corvina-cli quillon-cli"
entries="corvina corvina-sim quillon quillon-sim"
sizes="16 32 48 64 128 256"

# Every file expected, and nothing else (no tests, no libraries).
expected=$(
    for p in $programs; do echo "bin/$p"; done
    for e in $entries; do echo "share/applications/$e.desktop"; done
    for icon in corvina quillon; do
        for s in $sizes; do echo "share/icons/hicolor/${s}x$s/apps/$icon.png"; done
        echo "share/icons/hicolor/scalable/apps/$icon.svg"
    done
    echo share/mime/packages/corvina-quillon.xml
    echo share/bash-completion/completions/corvina-cli
    for page in corvina corvina-cli quillon quillon-cli; do echo "share/man/man1/$page.1.gz"; done
    for doc in copyright changelog.gz README.md.gz; do echo "share/doc/corvina-quillon/$doc"; done
)
echo "$expected" | sort >"$work/expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
missing=$(comm -23 "$work/expected" "$work/installed")
extra=$(comm -13 "$work/expected" "$work/installed")
[ -z "$missing" ] || fail "not installed: $missing"
[ -z "$extra" ] || fail "installed but not expected: $extra"

# The -sim programs' pages are links, beside it, to their window program's, and
# quillon-cli's completion is corvina-cli's.
links="share/bash-completion/completions/quillon-cli -> corvina-cli
share/man/man1/corvina-sim.1.gz -> corvina.1.gz
share/man/man1/quillon-sim.1.gz -> quillon.1.gz"
installed_links=$(cd "$prefix" && find . -type l | sed 's|^\./||' | sort | while read -r link; do
    echo "$link -> $(readlink "$link")"
done)
[ "$installed_links" = "$links" ] || fail "the links installed are '$installed_links', not '$links'"

for p in $programs; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
done
# Everything else is read, never run: rw-r--r--, as Debian asks.
not_0644=$(cd "$prefix" && find share -type f ! -perm 0644)
[ -z "$not_0644" ] || fail "not mode 0644: $not_0644"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for icon in corvina quillon; do
    for s in $sizes; do
        png=$prefix/share/icons/hicolor/${s}x$s/apps/$icon.png
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
        [ "$dims" = "${s}x$s" ] || fail "$icon.png in ${s}x$s is $dims"
    done
done

for e in $entries; do
    entry=$prefix/share/applications/$e.desktop
    desktop-file-validate "$entry" || fail "$e.desktop does not validate"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = "$e %f" ] || fail "$e.desktop does not start $e with the file opened"
    # Only the programs that drive a board open a file by its type; the -sim ones
    # open one when the user chooses them for it.
    case $e in
    *-sim) ! grep -q '^MimeType=' "$entry" || fail "$e.desktop declares a file type" ;;
    *) grep -qx 'MimeType=text/x-ihex;text/x-srecord;' "$entry" || fail "$e.desktop does not open hex and S-record files" ;;
    esac
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$e.desktop names icon '$icon', not installed"
done

for page in corvina corvina-sim corvina-cli quillon quillon-sim quillon-cli; do
    gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "$page.1.gz is not a manual page"
done

# The documentation folder: a machine-readable copyright naming the licence and where
# Debian keeps its text, a changelog whose entry is this version, and the README.
doc=$prefix/share/doc/corvina-quillon
[ "$(sed -n 1p "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright is not in the machine-readable format"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "copyright does not name GPL-3+"
grep -q '/usr/share/common-licenses/GPL-3' "$doc/copyright" || fail "copyright does not point to the licence's text"
entry=$(gzip -dc "$doc/changelog.gz" | sed -n 1p) || fail "changelog.gz is not gzip"
[ "$entry" = "corvina-quillon ($version) unstable; urgency=medium" ] || fail "changelog's entry is '$entry'"
gzip -dc "$doc/README.md.gz" | cmp -s - "$source/README.md" || fail "README.md.gz is not the README"

# The Intel HEX type, as the desktop's MIME database builds it from the package's file.
if command -v update-mime-database >/dev/null; then
    update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "the MIME type file does not build"
    for glob in '*.hex' '*.ihx'; do
        grep -qxF "text/x-ihex:$glob" "$prefix/share/mime/globs" || fail "$glob is not an Intel HEX file to the MIME database"
    done
    for glob in '*.s19' '*.s28' '*.s37' '*.srec' '*.mot'; do
        grep -qxF "text/x-srecord:$glob" "$prefix/share/mime/globs" || fail "$glob is not an S-record file to the MIME database"
    done
fi

# The application a double-click on a hex file starts, as xdg-mime finds it with the
# prefix as the only data folder and configuration folders of the test's own (so that
# nothing of this machine's own choices plays a part): Corvina, never the bench.
if command -v xdg-mime >/dev/null && command -v update-desktop-database >/dev/null; then
    update-desktop-database "$prefix/share/applications" || fail "the desktop entries' MIME cache does not build"
    mkdir -p "$work/xdg-config" "$work/xdg-data"
    for type in text/x-ihex text/x-srecord; do
        found=$(env -i PATH="$PATH" HOME="$work" XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$work/xdg-data" \
            XDG_CONFIG_HOME="$work/xdg-config" XDG_CONFIG_DIRS="$work/xdg-config" xdg-mime query default "$type")
        [ "$found" = corvina.desktop ] || fail "xdg-mime opens $type with '$found', not corvina.desktop"
    done
else
    echo "xdg-mime or update-desktop-database is not installed: the default application was not asked"
fi

# Every program's version: its windows' and the package's, without opening a window.
for p in $programs; do
    case $p in corvina*) windows="Corvina 2.0" ;; *) windows="Quillon 1.0" ;; esac
    says=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/$p" --version | head -n 1) ||
        fail "$p --version failed"
    [ "$says" = "$p ($windows), corvina-quillon $version" ] || fail "$p --version says '$says', the project is $version"
    "$prefix/bin/$p" --version | grep -qx 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>' ||
        fail "$p --version does not name its licence"
done

# The windows on the virtual bench, headless, with every user folder in the test's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Whether process $1 has its SIGTERM handler (signal 15, bit 14 of SigCgt) in place.
catches_term() {
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && [ $((0x${mask#"${mask%????}"} >> 14 & 1)) -eq 1 ]
}

# Starts a -sim program, waits for it to be up, checks it stays up, then closes it as
# a logout would, which saves its settings. One after the other: the two share a lock.
run_window() {
    program=$1 settings=$2
    "$prefix/bin/$program" >"$work/$program.log" 2>&1 &
    pid=$!
    tries=0
    until catches_term "$pid"; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/$program.log" >&2; fail "$program ended at its start"; }
        tries=$((tries + 1))
        [ $tries -lt 300 ] || fail "$program did not come up within 15 s"
        sleep 0.05
    done
    sleep 3
    kill -0 "$pid" 2>/dev/null || { cat "$work/$program.log" >&2; fail "$program did not keep running"; }
    kill -TERM "$pid"
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ -z "$(sed -n 's/^State:[[:space:]]*Z.*/z/p' "/proc/$pid/status" 2>/dev/null)" ]; do
        tries=$((tries + 1))
        [ $tries -lt 200 ] || fail "$program did not end within 10 s of SIGTERM"
        sleep 0.05
    done
    status=0
    wait "$pid" || status=$?
    pid=""
    # Closed by the signal, with its settings saved, it ends as the signal asked: 128 + 15.
    [ $status -eq 143 ] || { cat "$work/$program.log" >&2; fail "$program ended with status $status"; }
    if ls "$prefix/bin/"*.set >/dev/null 2>&1; then fail "$program wrote its settings into bin"; fi
    saved=$XDG_CONFIG_HOME/$settings
    [ -f "$saved" ] && [ "$(wc -c <"$saved")" -eq 255 ] || fail "$program saved no settings in \$XDG_CONFIG_HOME/$settings"
}
run_window corvina-sim corvina-sim/Corvina.set
run_window quillon-sim quillon-sim/Marrow.set

# The Debian package built from this tree, as `make package` builds it from its own,
# and linted. cpack needs dpkg-shlibdeps (dpkg-dev) and file for the dependencies.
if command -v lintian >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1 && command -v file >/dev/null 2>&1; then
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
        >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack built no package"; }
    deb=$(ls "$work/deb/"*.deb)
    said=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$said" >&2; fail "lintian failed on the package"; }
    ! echo "$said" | grep -E '^(E|W): ' || fail "lintian finds errors or warnings in the package"
    echo "the package passes lintian"
else
    echo "lintian, dpkg-shlibdeps or file is not installed: the package was not linted"
fi
echo "installed into a prefix: every file in place, entries valid, both windows start and save in the user's folder"

#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command lines' bash completion, as bash runs it: the file sourced, the
# function called with the words typed so far, and what it offers compared.
# Usage: completion_test.sh COMPLETION_FILE PROGRAMS_FOLDER
set -u
source "$1" || exit 1
export PATH="$(cd "$2" && pwd):$PATH"
work=$(mktemp -d /tmp/cq-completion-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir firmware
touch a.hex B.S19 rom.bin notes.txt prog.ihx

failures=0
# expect "WORDS TYPED" "what is offered, sorted, one space between": the last
# word is the one being completed; a trailing space starts a new one.
expect() {
    local typed=$1 wanted=$2
    read -r -a COMP_WORDS <<<"$typed"
    [[ $typed == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _corvina_quillon_cli
    local offered
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $offered != "$wanted" ]]; then
        echo "FAIL: '$typed' offers '$offered', not '$wanted'" >&2
        failures=$((failures + 1))
    fi
}

complete -p corvina-cli quillon-cli >/dev/null || { echo "FAIL: not registered for both programs" >&2; exit 1; }
expect "corvina-cli " "blank-check erase line-test read self-test signature verify write"
expect "quillon-cli -d 28C64 " "blank-check erase line-test protect read self-test unprotect verify write"
expect "corvina-cli -d 89C2" "89C2051"
expect "quillon-cli --device 28C2" "28C256"
expect "quillon-cli --device = 29" "29C256"
expect "corvina-cli --bench-chip n" "none"
expect "corvina-cli -q -d 89C51 wr" "write"
expect "corvina-cli -d 89C51 write " "B.S19 a.hex firmware prog.ihx rom.bin"
expect "quillon-cli -d 28C64 --delay 1 read r" "rom.bin"
expect "corvina-cli -d 89C51 write a.hex " ""
expect "corvina-cli -d 89C51 signature " ""
expect "corvina-cli --form" "--format"
expect "corvina-cli -f " "bin ihex srec"
expect "quillon-cli --delay " "1 10 2 3 5 auto"
expect "quillon-cli --lo" ""
expect "corvina-cli --lo" "--lock"
expect "corvina-cli --offset " ""
[ $failures -eq 0 ] || exit 1
echo "completion offers what each word takes"

#!/usr/bin/env bash
# The norix-cli completion offers the right words where a technician presses Tab.
# Usage: tst_completion.sh <completion file> <norix-cli>
set -u
source "$1" || exit 1
# Parameter names come from the norix-cli under test.
PATH="$(dirname "$2"):$PATH"
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
export HOME=$PWD/home
touch meter1.cfg meter2.cfg

failures=0
# expect "<words of the command line, the last one being completed>" "<completions, sorted>"
expect() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    _norix_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' completed to '$got', expected '$2'"
        failures=$((failures + 1))
    fi
}

expect "norix-cli " "bus cal config help kfactor log params ports read reset-total set show simulate watch"
expect "norix-cli c" "cal config"
expect "norix-cli --port 3 r" "read reset-total"
expect "norix-cli --transcript t.log w" "watch"
expect "norix-cli --j" "--json"
expect "norix-cli ports --no" "--no-checksum --no-probe"
expect "norix-cli read 0 --r" "--raw"
expect "norix-cli watch --" "--count --csv --every --help --json --no-checksum --password-stdin --port --quiet --timeout --transcript --verbose --version"
expect "norix-cli --timeout " ""
expect "norix-cli help w" "watch"
expect "norix-cli log --out run.xlsx --f" "--for --force"
expect "norix-cli log --every " ""
expect "norix-cli log --p" "--params --password-stdin --port"
expect "norix-cli config " "diff recall save"
expect "norix-cli config diff me" "meter1.cfg meter2.cfg"
expect "norix-cli config diff --" "--help --json --no-checksum --password-stdin --port --quiet --timeout --transcript --verbose --version"
expect "norix-cli read Flo_" "Flo_20ma_cnt Flo_4ma_cnt"
expect "norix-cli --port 3 read 0 Dsp" "Dsp ComCheck"
# A name with a blank is one word on the command line.
if [[ ${COMPREPLY[*]} != 'Dsp\ ComCheck' ]]; then
    echo "FAIL: 'Dsp ComCheck' completed to '${COMPREPLY[*]}'"
    failures=$((failures + 1))
fi
expect "norix-cli show --" "--help --json --no-checksum --password-stdin --port --quiet --timeout --transcript --verbose --version"
expect "norix-cli config recall --c" "--check"
expect "norix-cli config save --c" ""
expect "norix-cli config save --f" "--force"
expect "norix-cli config recall --f" ""
expect "norix-cli config save me" "meter1.cfg meter2.cfg"
expect "norix-cli config recall --check meter2" "meter2.cfg"
expect "norix-cli --transcript me" "meter1.cfg meter2.cfg"
expect "norix-cli cal --c" "--certificate --comment"
expect "norix-cli cal --tag " ""

if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "completion: all passed"

#!/usr/bin/env bash
# The manual pages' check catches a page that fell behind its program: each case plants a copy of
# the real page with one piece taken out and expects the check to fail naming it.
# Usage: tst_manual_pages_planted.sh <check> <norix-cli page> <norix-cli> <NorixView page> <NorixView>
set -u
check=$1
cli_page=$2
cli=$3
gui_page=$4
gui=$5
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# Deletes the lines from the first matching <from> up to (not including) the next line matching
# <until>.
cut_out() {
    # Through the environment: awk -v would take the patterns' backslashes as escapes.
    from=$1 stop=$2 awk '
        !done && $0 ~ ENVIRON["from"] { cutting = 1; next }
        cutting && $0 ~ ENVIRON["stop"] { cutting = 0; done = 1 }
        !cutting { print }'
}

failures=0
# plant <what> <page> <program> <expected message> <command that makes the copy from the page>...
plant() {
    local what=$1 page=$2 program=$3 expected=$4
    shift 4
    local copy=$folder/$(basename "$page")
    "$@" <"$page" >"$copy"
    if cmp -s "$page" "$copy"; then
        echo "FAIL: $what: the planted copy is the page itself"
        failures=$((failures + 1))
        return
    fi
    local output status=0
    output=$(bash "$check" "$copy" "$program") || status=$?
    if [ "$status" -eq 0 ] || ! grep -qF -- "$expected" <<<"$output"; then
        echo "FAIL: $what: expected a failure naming \"$expected\", got (exit $status):"
        echo "$output"
        failures=$((failures + 1))
    fi
}

plant "a command removed" "$cli_page" "$cli" "COMMANDS has no entry for the command 'kfactor'" \
    cut_out '^\.SS kfactor$' '^\.S[SH] '
plant "a command's option removed" "$cli_page" "$cli" "the command 'cal' lacks its option '--certificate'" \
    cut_out '^\.B \\-\\-certificate$' '^\.TP$'
plant "a global option removed" "$cli_page" "$cli" "OPTIONS has no entry for '--timeout'" \
    cut_out '^\.BI \\-\\-timeout ' '^\.TP$'
plant "a short option removed" "$cli_page" "$cli" "OPTIONS has no entry for '-q'" \
    sed 's/^\.BR \\-q ", " \\-\\-quiet$/.B \\-\\-quiet/'
plant "a section removed" "$cli_page" "$cli" "no section ENVIRONMENT" \
    cut_out '^\.SH ENVIRONMENT$' '^\.SH '
plant "NorixView's option removed" "$gui_page" "$gui" "OPTIONS has no entry for '--transcript'" \
    cut_out '^\.BI \\-\\-transcript ' '^\.PP$'
plant "a page not named in SEE ALSO" "$gui_page" "$gui" "SEE ALSO does not name norix-cal-template(1)" \
    grep -v '^\.BR norix-cal-template (1)'

[ "$failures" -eq 0 ] && echo "every planted page was caught"
exit $((failures > 0))

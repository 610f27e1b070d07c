#!/usr/bin/env bash
# A written manual page stays true to its program: it has every section a page needs, and every
# command and option the program's --help names has its entry (for norix-cli: each command a
# subsection of COMMANDS holding that command's options, each global option an entry of OPTIONS).
# Usage: tst_manual_pages.sh <page> <program>
set -u
page=$1
program=$2
name=$(basename "$page")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# --help opens no settings, but a stray run must not touch the user's.
export HOME=$home XDG_CONFIG_HOME=$home/.config
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

failures=0
fail() {
    echo "FAIL: $name: $1"
    failures=$((failures + 1))
}

# The page's text with the roff escapes a word may carry removed: \- is a hyphen, fonts go.
plain() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(..//g' -e 's/\\&//g' "$page"
}

# The lines of one section (.SH NAME up to the next .SH).
section() {
    plain | awk -v want="$1" '
        /^\.SH / { title = substr($0, 5); gsub(/"/, "", title); inside = (title == want); next }
        inside { print }'
}

# The words of each entry's tag (the line after .TP or .TQ), one word a line; macros, quotes and
# commas dropped.
tag_words() {
    awk '
        tag { line = $0; sub(/^\.[A-Z]+ /, "", line); gsub(/[",]/, " ", line)
              n = split(line, words, /[ \t]+/); for (i = 1; i <= n; ++i) if (words[i] != "") print words[i]
              tag = 0; next }
        /^\.T[PQ]/ { tag = 1 }'
}

# The lines of one subsection of the lines read (.SS NAME up to the next .SS).
subsection() {
    awk -v want="$1" '
        /^\.SS / { split(substr($0, 5), words, " "); inside = (words[1] == want); next }
        inside { print }'
}

# The options a help text lists under a heading: the first word of each "-x, --long ARG" name.
help_options() {
    awk -v heading="$1" '
        $0 == heading { inside = 1; next }
        inside && /^$/ { inside = 0 }
        inside && /^  -/ { line = substr($0, 3); sub(/  .*$/, "", line)
                           n = split(line, names, /, /)
                           for (i = 1; i <= n; ++i) { split(names[i], words, " "); print words[1] } }'
}

for required in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -q "^\\.SH \"\\?$required\"\\?\$" "$page" || fail "no section $required"
done
see_also=$(section "SEE ALSO")
for other in NorixView norix-cli norix-cal-template norix-meter-emulator; do
    [ "$other" = "$(basename "$program")" ] && continue
    grep -q "^\\.BR $other (1)" <<<"$see_also" || fail "SEE ALSO does not name $other(1)"
done

help=$("$program" --help) || fail "$program --help failed"
options_heading="Options:"
if [ "$(basename "$program")" = norix-cli ]; then
    options_heading="Global options:"
    grep -q '^\.SH COMMANDS$' "$page" || fail "no section COMMANDS"
    commands=$(awk '/^Commands:$/ { inside = 1; next } inside && /^$/ { inside = 0 }
                    inside && /^  [a-z]/ { print $1 }' <<<"$help" | sort -u)
    [ "$(wc -w <<<"$commands")" -ge 10 ] || fail "too few commands read from --help: $commands"
    listed=$(section COMMANDS)
    for command in $commands; do
        entry=$(subsection "$command" <<<"$listed")
        if [ -z "$entry" ]; then
            fail "COMMANDS has no entry for the command '$command'"
            continue
        fi
        words=$(tag_words <<<"$entry")
        for option in $("$program" "$command" --help | help_options "Options:"); do
            grep -qxF -- "$option" <<<"$words" || fail "the command '$command' lacks its option '$option'"
        done
    done
fi

options=$(help_options "$options_heading" <<<"$help")
[ "$(wc -w <<<"$options")" -ge 2 ] || fail "too few options read from --help: $options"
words=$(section OPTIONS | tag_words)
for option in $options; do
    grep -qxF -- "$option" <<<"$words" || fail "OPTIONS has no entry for '$option'"
done

[ "$failures" -eq 0 ] && echo "$name: every section, command and option is there"
exit $((failures > 0))

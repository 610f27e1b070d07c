#!/usr/bin/env bash
# Every benchmark in one run, each reported against what it cannot go below: the link beside a bare
# client, norix-cli's start-up, configuration recall and logging run, the show page beside its own
# reads, and the data log's saves.
# Builds them in the test command's build folder (run `bash scripts/test.sh` once first on a fresh
# machine: it installs the packages). Takes about thirteen minutes, ten of them the logging run;
# `--log-seconds N` shortens that.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target link_bench cli_bench workbook_bench show_bench >/dev/null
status=0
echo "== link_bench"
"$build/bin/link_bench" || status=1
echo "== workbook_bench"
"$build/bin/workbook_bench" || status=1
echo "== show_bench"
"$build/bin/show_bench" || status=1
echo "== cli_bench"
# Exits 2 when a measure misses its goal.
"$build/bin/cli_bench" "$@" || status=1
exit $status

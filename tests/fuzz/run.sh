#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each one for a while.
# Usage: tests/fuzz/run.sh [build folder] [seconds per harness]   (default build-fuzz, 20 s)
#        tests/fuzz/run.sh --available   (exit 0 when clang++ can build and link the harnesses)
# Everything it writes (build, working corpora, findings, scratch files) stays in the build folder;
# a finding is kept there as <build>/findings/<harness>/crash-*, timeout-*, oom-* or leak-*.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cxx="${FUZZ_CXX:-clang++}"

libfuzzer_available() {
    command -v "$cxx" >/dev/null || return 1
    local probe
    probe="$(mktemp -d)"
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    local status=0
    "$cxx" -fsanitize=fuzzer,address,undefined -fuse-ld=lld "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
        status=1
    rm -rf "$probe"
    return $status
}

if [ "${1:-}" = "--available" ]; then
    libfuzzer_available
    exit
fi
libfuzzer_available || { echo "$cxx cannot build libFuzzer harnesses (install clang, libclang-rt-14-dev and lld)" >&2; exit 1; }

build="$(mkdir -p "${1:-$here/../../build-fuzz}" && cd "${1:-$here/../../build-fuzz}" && pwd)"
seconds="${2:-${FUZZ_SECONDS:-20}}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    "${launcher[@]}" >/dev/null
cmake --build "$build" -j2

# Scratch files of the harnesses go to the build folder too.
export TMPDIR="$build/tmp"
mkdir -p "$TMPDIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

failed=()
for seeds in "$here"/corpus/*/; do
    name="$(basename "$seeds")"
    harness="$build/fuzz_$name"
    [ -x "$harness" ] || { echo "no harness for corpus $name" >&2; failed+=("$name"); continue; }
    # New inputs go to a working corpus in the build folder; the seeds in the tree stay as they are.
    work="$build/corpus/$name"
    findings="$build/findings/$name"
    mkdir -p "$work" "$findings"
    echo "== fuzz_$name for ${seconds}s"
    if ! (cd "$build" && "$harness" -seed="${NORIX_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$build/fuzz_$name.log" 2>&1); then
        tail -n 60 "$build/fuzz_$name.log" >&2
        echo "fuzz_$name found a fault; the input is in $findings" >&2
        failed+=("$name")
    else
        grep -E '^stat::number_of_executed_units' "$build/fuzz_$name.log" || true
    fi
done
rm -rf "$TMPDIR"

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing passed"

#!/usr/bin/env bash
# Builds NorixView and runs every test, then again under the sanitizers. Usage: scripts/test.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-test}"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2
# Every outside file the build used, and every tool the tests start, must come from the install list.
bash "$here/scripts/check-deps.sh" "$build"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j2

# The fuzz harnesses, about 20 s each, when this machine's clang can build them.
if bash "$here/tests/fuzz/run.sh" --available; then
  bash "$here/tests/fuzz/run.sh" "$build/fuzz"
else
  echo "clang++ with libFuzzer and lld not found: fuzzing skipped"
fi

# The whole suite again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, in
# a Debug build of its own: any report ends its test with a failure, and the script fails.
sanitized="$build-asan"
cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORIX_SANITIZE=ON
cmake --build "$sanitized" -j2
if [ -f "$build/fuzz/build.ninja" ]; then
  bash "$here/scripts/check-deps.sh" "$sanitized" "$build/fuzz"
else
  bash "$here/scripts/check-deps.sh" "$sanitized"
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$sanitized" --output-on-failure -j2

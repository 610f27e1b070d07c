#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian; fails on any lintian error or when the
# package lacks one of its manual pages, the completion, the copyright file or the changelog.
# Usage: scripts/check-package.sh [build folder]   (default: build-pkg; an existing one is reused)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-pkg}")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
fi
cmake --build "$build" -j2 --target norix_installed
rm -f "$build"/norixview_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/norixview_*.deb)
echo "Package: $deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/share/doc/norixview/copyright
  ./usr/share/doc/norixview/changelog.gz
  ./usr/share/man/man1/NorixView.1.gz
  ./usr/share/man/man1/norix-cal-template.1.gz
  ./usr/share/man/man1/norix-meter-emulator.1.gz
)
if grep -qx './usr/bin/norix-cli' <<<"$contents"; then
  expected+=(./usr/share/man/man1/norix-cli.1.gz ./usr/share/bash-completion/completions/norix-cli)
fi
missing=0
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$contents" || { echo "missing from the package: ${path#.}" >&2; missing=1; }
done

# Without --fail-on error lintian's exit code depends on its version's defaults.
status=0
lintian --fail-on error --info "$deb" || status=$?
[ "$missing" -eq 0 ] && [ "$status" -eq 0 ] && echo "Package checked: no lintian errors."
exit $((missing | status))

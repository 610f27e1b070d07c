#!/usr/bin/env bash
# Installs what NorixView needs to build, test, package and demonstrate on Debian 12, starting from
# a minimal system. Usage: scripts/install-deps.sh          install what is missing
#                          scripts/install-deps.sh --list   print the package list, one a line
# The list below is the only one: scripts/check-deps.sh checks every outside file a build and its
# tests use against what these packages bring, so a package that is only here by accident shows up.
set -euo pipefail

packages=(
  # Compilers, build tools, the Debian package build (CPack runs file and dpkg-shlibdeps)
  build-essential cmake ninja-build pkg-config dpkg-dev file
  # Qt 6; Qt Charts' CMake package needs Qt OpenGL's, which its -dev package does not bring
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6
  libgl-dev libxkbcommon-dev
  # Workbooks: libxlsxwriter writes them (its pkg-config file links zlib), libzip reads them back
  libxlsxwriter-dev zlib1g-dev libzip-dev
  # The certificate's PDF export, and its text for the tests
  libreoffice-calc-nogui poppler-utils
  # A display for the demo and the screenshots, and a hand on the demo's buttons
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  # The manual pages made from each program's --help, and the package check
  help2man lintian
  # The fuzz harnesses, and the format check
  clang libclang-rt-14-dev lld clang-format
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

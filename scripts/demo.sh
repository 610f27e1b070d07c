#!/usr/bin/env bash
# Builds NorixView, starts the bundled meter emulator on a pseudo-terminal and starts the program
# against it, with its own settings folder and demo secrets (never the user's).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-demo"
demo="${NORIX_DEMO_DIR:-$here/build-demo/demo}"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

mkdir -p "$demo/config/NorixView" "$build/etc/norixview"
link="$demo/ttyNorix"

# Demo secrets, in the installation file the program reads beside its executable.
install -m 600 /dev/null "$build/etc/norixview/installation.conf"
cat > "$build/etc/norixview/installation.conf" <<CONF
# Demo values only.
ServiceCode = 9001
FactoryPassword = 9002
SaveRestoreCode = 9003
Level1Code = 9004
TemplatePassword = demo01
CertificatePassword = demo0002
CONF

# The emulator: the demo's meter accepts the user password 1111 (level 2) and the factory password.
"$build/bin/norix-meter-emulator" --link "$link" --password 1111:2 --password 9002:3 --password 9003:2 \
  --password 9004:1 --transcript "$demo/transcript.txt" > "$demo/emulator.out" &
emulator=$!
trap 'kill $emulator 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# COM5 is the emulator; the chooser finds it there at once.
settings="$demo/config/NorixView/NorixView.ini"
if ! grep -q '^\[Port%20Devices\]' "$settings" 2>/dev/null; then
  cat >> "$settings" <<INI
[Comm%20Settings]
USBPort=5

[Port%20Devices]
COM5=$link
INI
fi

echo "Meter emulator on $(head -n1 "$demo/emulator.out"); user password 1111."
run=("$build/bin/NorixView")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
XDG_CONFIG_HOME="$demo/config" "${run[@]}"

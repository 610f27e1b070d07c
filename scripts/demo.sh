#!/usr/bin/env bash
# Builds NorixView, starts the bundled meter emulator on a pseudo-terminal and starts the program
# against it, with its own settings folder and demo secrets (never the user's).
# It shares the test command's build folder (build-test) and builds only the program, its
# certificate template and the emulator.
#
# NORIX_DEMO_SMOKE=1 runs the demo with no one at the keyboard: the program starts on a display of
# its own (Xvfb), the port chooser is confirmed, the main window must show live readings, and the
# program is ended through its Exit button. It reports success or what went wrong, and leaves no
# process behind.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${NORIX_BUILD_DIR:-$here/build-test}"
demo="${NORIX_DEMO_DIR:-$build/demo}"
smoke="${NORIX_DEMO_SMOKE:-0}"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target NorixView norix-meter-emulator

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

# Everything started below is ended on the way out, last started first.
started=()
stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
}
trap stop_all EXIT

# The emulator: the demo's meter accepts the user password 1111 (level 2) and the factory password.
transcript="$demo/transcript.txt"
rm -f "$transcript"
"$build/bin/norix-meter-emulator" --link "$link" --password 1111:2 --password 9002:3 --password 9003:2 \
  --password 9004:1 --transcript "$transcript" > "$demo/emulator.out" &
started+=($!)
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "The meter emulator did not start: $(cat "$demo/emulator.out")" >&2; exit 1; }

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
export XDG_CONFIG_HOME="$demo/config"

echo "Meter emulator on $(head -n1 "$demo/emulator.out"); user password 1111."
if [ "$smoke" != 1 ]; then
  run=("$build/bin/NorixView")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
  fi
  "${run[@]}"
  exit
fi

# ---- Smoke run ----
fail() {
  echo "Demo smoke run FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ] && import -window root "$demo/smoke-failure.png" 2>/dev/null; then
    echo "The screen at that moment: $demo/smoke-failure.png" >&2
  fi
  echo "--- program output:" >&2
  tail -n 20 "$demo/norixview.out" >&2 || true
  echo "--- last of the emulator's transcript:" >&2
  tail -n 10 "$transcript" >&2 || true
  exit 1
}
# Waits up to $1 seconds until the command after it succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
visible_window() { xdotool search --onlyvisible --name "$1" | head -n1 | grep .; }
answered() { grep -c -- "$1" "$transcript" 2>/dev/null || true; }
at_least() { [ "$(answered "$1")" -ge "$2" ]; }

# A display of our own, whatever display the caller has.
display_file="$demo/xvfb.display"
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>"$demo/xvfb.out" &
started+=($!)
wait_for 30 grep -q . "$display_file" || fail "Xvfb did not start: $(cat "$demo/xvfb.out")"
export DISPLAY=":$(head -n1 "$display_file")"

"$build/bin/NorixView" > "$demo/norixview.out" 2>&1 &
program=$!
started+=("$program")

# The chooser probes the ports; once the meter has answered and the probe's wait is over, COM5 is
# selected and OK (the default button) confirms it.
wait_for 60 visible_window '^NorixView Com Select' || fail "the port chooser did not appear"
chooser="$(visible_window '^NorixView Com Select')"
wait_for 60 at_least ' TX R 59 ' 1 || fail "the port chooser's probe got no answer from the emulator"
sleep 1.5
xdotool windowfocus "$chooser" key --clearmodifiers Return
wait_for 30 visible_window '^NorixView Version' || fail "the main window did not appear after the port chooser"
main="$(visible_window '^NorixView Version')"

# Live readings: the panel reads the flow (parameter 0) every half second.
flow_before="$(answered ' TX R 0 ')"
wait_for 30 at_least ' TX R 0 ' $((flow_before + 4)) || fail "the main window shows no live readings"
import -window root "$demo/smoke.png" 2>/dev/null || true
echo "Live readings shown ($(answered ' TX R 0 ') flow readings so far); the screen: $demo/smoke.png"

# Exit: the button sits at 11280, 8160 twips (1092 by 612) in the window; at 96 dots per inch a
# twip is 1/15 of a pixel.
requests_before="$(answered ' RX ')"
xdotool mousemove --window "$main" $(((11280 + 1092 / 2) / 15)) $(((8160 + 612 / 2) / 15)) click 1
wait_for 30 bash -c "! kill -0 $program" || fail "the program did not end after its Exit button was clicked"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status after Exit"
[ "$(answered ' RX ')" -gt "$requests_before" ] || fail "the program ended without its closing requests"
echo "Demo smoke run passed: port chooser confirmed, live readings shown, ended through Exit."

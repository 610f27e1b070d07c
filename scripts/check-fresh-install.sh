#!/usr/bin/env bash
# Proves the README's set-up on a fresh machine: builds a minimal Debian root (debootstrap's minbase)
# from this machine's own apt sources, puts the committed checkout (git archive HEAD) in it and runs
# the README's two commands there as root: the test command in full, and the demo command in its
# smoke mode (NORIX_DEMO_SMOKE=1). Run it before a release; it takes about an hour on two cores.
# Usage (as root): scripts/check-fresh-install.sh [root folder]   (default /var/tmp/norix-fresh-root)
# The downloaded base system is kept as a tarball beside the root folder, so a second run is faster
# (NORIX_FRESH_TARBALL names it; delete it to start from the mirror again). On success the root is
# removed; on failure it stays, unmounted, for a look.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:-/var/tmp/norix-fresh-root}"
root="$(realpath -m "$root")"
tarball="${NORIX_FRESH_TARBALL:-$(dirname "$root")/norix-fresh-minbase.tgz}"

[ "$(id -u)" -eq 0 ] || { echo "Run as root: it builds a root with debootstrap and mounts into it." >&2; exit 1; }
case "$root" in
  / | /bin | /boot | /dev | /etc | /home | /lib* | /proc | /root | /run | /sbin | /sys | /tmp | /usr | /var | /var/tmp)
    echo "Refusing to use $root as the fresh root." >&2; exit 1 ;;
esac
command -v git >/dev/null || { echo "git is needed to export the checkout." >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

# ---- Mounts ----
# Everything mounted under the root is unmounted on every way out, innermost first, and a root
# with anything still mounted under it is never deleted (a bound /dev would go with it).
mounted=()
mounts_under() { awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts; }
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
  # What an earlier, interrupted run may have left.
  local left
  while read -r left; do umount -l "$left" 2>/dev/null || true; done < <(mounts_under | sort -r)
}
remove_root() {
  if [ -n "$(mounts_under)" ]; then
    echo "Not removing $root: something is still mounted under it:" >&2
    mounts_under >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}
stop_root_processes() {
  # Anything still running inside the root was started by this run.
  local proc pid
  for proc in /proc/[0-9]*; do
    pid="${proc#/proc/}"
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] || continue
    echo "Ending process $pid left in the root: $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" >&2
    kill "$pid" 2>/dev/null || true
  done
  local _
  for _ in $(seq 50); do
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && break
    done
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] || return 0
    sleep 0.1
  done
}
on_exit() {
  local status=$?
  stop_root_processes
  unmount_all
  if [ $status -eq 0 ]; then
    remove_root || status=1
  else
    echo "The root is kept for a look: $root" >&2
  fi
  exit $status
}
trap on_exit EXIT
trap 'exit 130' INT TERM

# ---- The machine's own Debian sources ----
# The "deb" entries of /etc/apt/sources.list and sources.list.d (one-line and deb822 files) for this
# release's suites, as "URI SUITE COMPONENTS..." lines.
. /etc/os-release
codename="${VERSION_CODENAME:?this machine names no release codename}"
debian_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; sub(/^ /, ""); print }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() {
           if (types ~ /(^| )deb( |$)/ && enabled != "no")
             for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], comps
           types = ""; enabled = ""; comps = ""; nu = 0; ns = 0 }
         /^#/ { next }
         /^[ \t]*$/ { flush(); next }
         { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
           if (key == "types") types = $0
           else if (key == "enabled") enabled = tolower($0)
           else if (key == "uris") nu = split($0, uris, " ")
           else if (key == "suites") ns = split($0, suites, " ")
           else if (key == "components") comps = $0 }
         END { flush() }' "$f"
  done
}
sources="$(debian_sources | awk -v c="$codename" '$2 == c || index($2, c "-") == 1' | sort -u)"
mirror="$(awk -v c="$codename" '$2 == c { print $1; exit }' <<<"$sources")"
[ -n "$mirror" ] || { echo "No apt source of this machine serves $codename." >&2; exit 1; }

# ---- The root ----
unmount_all
if [ -e "$root" ]; then
  remove_root
fi
started=$SECONDS
if [ ! -s "$tarball" ]; then
  echo "== Downloading the minimal $codename system from $mirror"
  scratch="$(mktemp -d "$(dirname "$root")/norix-fresh-download.XXXXXX")"
  debootstrap --variant=minbase --make-tarball="$tarball.new" "$codename" "$scratch" "$mirror"
  rm -rf --one-file-system "$scratch"
  mv "$tarball.new" "$tarball"
fi
echo "== Unpacking the minimal system into $root"
debootstrap --variant=minbase --unpack-tarball="$tarball" "$codename" "$root" "$mirror" >/dev/null
awk '{ $1 = "deb " $1; print }' <<<"$sources" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service starts inside the root while packages are installed.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo "   minimal system ready after $((SECONDS - started)) s"

echo "== Putting the checkout (HEAD: $(git -C "$here" rev-parse --short HEAD)) into /root/norixview"
mkdir -p "$root/root/norixview"
git -C "$here" archive --format=tar HEAD | tar -x -C "$root/root/norixview"

# The root bound onto itself, so that "/" inside is a mount point, then what the tests need.
mount_in() {
  mount "$@"
  mounted+=("${@: -1}")
}
mount_in --bind "$root" "$root"
mount_in -t proc proc "$root/proc"
mount_in -t sysfs sysfs "$root/sys"
mount_in --bind /dev "$root/dev"
mount_in --bind /dev/pts "$root/dev/pts"
mount_in -t tmpfs -o mode=1777,size=512m tmpfs "$root/dev/shm"

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb bash -c "cd /root/norixview && $1"
}
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# Runs a command in the checkout inside the root; its time in seconds goes to $took.
run_inside() {
  local what=$1 command=$2 started=$SECONDS
  echo "== $command (in the fresh root)"
  if ! inside "$command"; then
    echo "FAILED: $what failed in the fresh root after $(minutes $((SECONDS - started)))." >&2
    exit 1
  fi
  took=$((SECONDS - started))
  echo "   $what passed in $(minutes $took)"
}
run_inside "the test command" 'bash scripts/test.sh'
test_time=$took
run_inside "the demo smoke run" 'NORIX_DEMO_SMOKE=1 bash scripts/demo.sh'
demo_time=$took

echo "Fresh install check passed: test command $(minutes $test_time), demo smoke run $(minutes $demo_time)."

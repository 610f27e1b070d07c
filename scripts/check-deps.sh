#!/usr/bin/env bash
# Checks that every file a build used from outside the tree comes from a package that
# scripts/install-deps.sh installs (or from the minimal system, or from what those packages depend
# on). A package that is only on this machine by accident fails the check, named with the files
# that needed it; on a fresh machine the build would fail there.
# Usage: scripts/check-deps.sh BUILD_FOLDER...   (folders built with Ninja)
# Covered: the headers each object included (ninja -t deps), the CMake files configure read, the
# pkg-config files, the libraries linked, the compilers, and the tools the scripts and tests start.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 BUILD_FOLDER..." >&2; exit 2; }

# The tools the build, the tests, the demo and the package build start.
tools=(cmake ctest cpack ninja pkg-config file dpkg-shlibdeps soffice pdftotext Xvfb xvfb-run xauth
       xdotool import clang clang++ ld.lld clang-format help2man lintian)

# ---- The packages that may be relied on ----
# The dependency closure of the install list and of the minimal system (Priority: required, which
# is what debootstrap's minbase installs, and apt). Kept beside the first build folder while the
# list and the package database stay the same.
mapfile -t listed < <("$here/scripts/install-deps.sh" --list)
mapfile -t base < <(dpkg-query -W -f='${Package} ${Priority}\n' | awk '$2 == "required" { print $1 }')
base+=(apt)
cache="$1/dependency-closure.txt"
key="$(printf '%s\n' "${listed[@]}" "${base[@]}" | cat - /var/lib/dpkg/status | md5sum | cut -c1-32)"
if [ ! -f "$cache" ] || [ "$(head -n1 "$cache")" != "$key" ]; then
  {
    echo "$key"
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "${listed[@]}" "${base[@]}" | awk '!/^ / { gsub(/[<>]/, ""); print }' | sort -u
  } >"$cache.new"
  mv "$cache.new" "$cache"
fi

# ---- The files used ----
used="$(mktemp)"
trap 'rm -f "$used" "$used.deps" "$used.paths" "$used.real" "$used.owners"' EXIT
problems=()
for build in "$@"; do
  build="$(cd "$build" && pwd)"
  [ -f "$build/build.ninja" ] || { echo "$build is not a Ninja build folder" >&2; exit 2; }
  source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
  ninja -C "$build" -t deps >"$used.deps" || { echo "ninja cannot list the headers of $build" >&2; exit 2; }
  {
    # Headers, from the dependency log.
    awk '/^    \// { print $1 }' "$used.deps"
    # The CMake files configure read, the libraries linked (full paths and -l names).
    awk '/^build build\.ninja: RERUN_CMAKE/ { for (i = 1; i <= NF; i++) if ($i ~ /^\//) print $i }
         /^  LINK_LIBRARIES = / { for (i = 3; i <= NF; i++) if ($i ~ /^\// || $i ~ /^-l/) print $i }' \
      "$build/build.ninja" | while read -r item; do
        if [[ "$item" == -l* ]]; then
          found="$(${CC:-cc} -print-file-name="lib${item#-l}.so")"
          [[ "$found" == /* ]] && echo "$found" || echo "$found (-l${item#-l})"
        else
          echo "$item"
        fi
      done
    # The pkg-config modules asked for, by their .pc files.
    sed -n 's/^__pkg_config_arguments_[A-Za-z0-9_]*:INTERNAL=//p' "$build/CMakeCache.txt" | tr ';' '\n' |
      grep -v -x -E 'REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH' |
      sed 's/[<>=].*//' | sort -u | while read -r module; do
        pkg-config --path "$module" 2>/dev/null || echo "$module.pc (pkg-config module $module)"
      done
    # The compilers.
    sed -n 's/^CMAKE_\(CXX\|C\)_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt"
  } | grep -v -e "^$build/" ${source_dir:+-e "^$source_dir/"} -e "^$here/" >>"$used" || true
done
for tool in "${tools[@]}"; do
  command -v "$tool" >>"$used" || problems+=("the tool $tool is not installed")
done
sort -u -o "$used" "$used"

# ---- Their packages ----
# A path is looked up as it stands, then through its links, each also under its other name on a
# merged /usr (/lib and /usr/lib are one folder, but dpkg knows each file by one of them).
grep '^/' "$used" | grep -v ' (' >"$used.paths" || true
xargs -r -d '\n' realpath -m -- <"$used.paths" | paste "$used.paths" - >"$used.real"
awk -F '\t' 'function alias(p) {
                if (p ~ /^\/usr\/(lib|lib64|bin|sbin)\//) return substr(p, 5)
                if (p ~ /^\/(lib|lib64|bin|sbin)\//) return "/usr" p
                return p }
              { print $1; print alias($1); print $2; print alias($2) }' "$used.real" |
  sort -u | xargs -r -d '\n' dpkg -S 2>/dev/null | grep -v '^diversion by' >"$used.owners" || true

while IFS= read -r line; do problems+=("$line"); done < <(
  { grep -v '^/' "$used" || true; } | sed 's/$/ was not found/'
  { grep '^/' "$used" | grep ' (' || true; } | sed 's/$/ was not found/'
  awk -F '\t' -v owners="$used.owners" -v closure="$cache" '
    function alias(p) {
      if (p ~ /^\/usr\/(lib|lib64|bin|sbin)\//) return substr(p, 5)
      if (p ~ /^\/(lib|lib64|bin|sbin)\//) return "/usr" p
      return p }
    BEGIN {
      while ((getline line < owners) > 0) {
        at = index(line, ": ")
        if (at > 0) owner[substr(line, at + 2)] = substr(line, 1, at - 1)
      }
      getline line < closure
      while ((getline line < closure) > 0) allowed[line] = 1
    }
    {
      found = ""
      n = split($1 "\t" alias($1) "\t" $2 "\t" alias($2), tries, "\t")
      for (i = 1; i <= n && found == ""; i++) if (tries[i] in owner) found = owner[tries[i]]
      if (found == "") { print $1 " belongs to no Debian package"; next }
      m = split(found, packages, /, /)
      ok = 0
      for (i = 1; i <= m; i++) { sub(/:.*/, "", packages[i]); if (packages[i] in allowed) ok = 1 }
      if (!ok) { if (!(packages[1] in count)) first[packages[1]] = $1; count[packages[1]]++ }
    }
    END {
      for (p in count)
        print "package " p " is only on this machine by accident (install-deps.sh does not bring it): " \
              first[p] (count[p] > 1 ? " and " count[p] - 1 " more of its files" : "") " used"
    }' "$used.real")

if [ ${#problems[@]} -gt 0 ]; then
  echo "Dependency check FAILED: the build uses files that a fresh Debian 12 machine would not have after scripts/install-deps.sh." >&2
  printf '%s\n' "${problems[@]}" | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "Dependency check: $(wc -l <"$used") outside files, all from packages that scripts/install-deps.sh brings."

#!/bin/sh
# The Debian package, as a user gets it: built with cpack from a build folder,
# its Recommends checked against the drivers the program has, checked with lintian, installed with apt-get, run from another directory,
# removed again. The installed /usr/bin/vgademo must write the same frames as
# the build's program. Needs root (it installs the package); CI runs it.
# Usage: debian_package_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && rm -f vgademo_*.deb && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$build"/vgademo_*_*.deb)
echo "built $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

# Each driver the program has recommends the package of the library it loads
# when it opens (the program says which it has: a driver it lacks is a file
# not found by its own name), and nothing else is recommended.
recommends=$(dpkg-deb --field "$deb" Recommends)
expected=""
for driver_library in window:libSDL2-2.0.so.0 terminal:libchafa.so.0 drm:libdrm.so.2; do
  driver=${driver_library%%:*} library=${driver_library#*:}
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY VGADEMO_DRIVER="$driver" "$build/vgademo" </dev/null 2>&1 || true)
  [ "$answer" = "Error: Device driver file not found ($driver)" ] && continue
  package=$(dpkg-query --search "*/$library" | head -n 1 | cut -d: -f1)
  expected="$expected${expected:+, }$package"
done
if [ "$recommends" != "$expected" ]; then
  echo "Recommends: \"$recommends\", expected \"$expected\" for the drivers the program has"
  exit 1
fi

# Errors and warnings fail; the pedantic information is only shown.
lintian --info --pedantic "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -v 'running with root privileges' "$scratch/lintian.log" || true
if grep -E '^(E|W): ' "$scratch/lintian.log"; then
  echo "lintian found errors or warnings"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
trap 'apt-get remove -y -q vgademo >/dev/null 2>&1; rm -rf "$scratch"' EXIT
test -x /usr/bin/vgademo
mkdir "$scratch/elsewhere"
(cd "$scratch/elsewhere" && VGADEMO_DRIVER="png:$scratch/installed" /usr/bin/vgademo </dev/null)
VGADEMO_DRIVER="png:$scratch/built" "$build/vgademo" </dev/null
for n in 1 2 3; do
  cmp "$scratch/installed/frame-$n.png" "$scratch/built/frame-$n.png"
done
test -f /usr/share/man/man6/vgademo.6.gz

apt-get remove -y -q vgademo >/dev/null
trap 'rm -rf "$scratch"' EXIT
test ! -e /usr/bin/vgademo
echo "the package installs, runs from any directory with the build's frames, and removes cleanly"

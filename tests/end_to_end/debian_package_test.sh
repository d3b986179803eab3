#!/bin/sh
# The Debian package, as a user gets it: built with cpack from a build folder,
# checked with lintian, installed with apt-get, run from another directory,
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

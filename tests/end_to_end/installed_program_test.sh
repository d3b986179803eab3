#!/bin/sh
# The program as `cmake --install` lays it out: the binary in bin/, the manual
# page, the README and its pictures under share/; run from another directory,
# it writes the same frames as the program in the build folder.
# Usage: installed_program_test.sh BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -x "$scratch/prefix/bin/vgademo"
for file in README.md copyright changelog.gz docs/sin.png docs/cos.png docs/lines.png; do
  test -f "$scratch/prefix/share/doc/vgademo/$file" || { echo "not installed: share/doc/vgademo/$file"; exit 1; }
done
test -f "$scratch/prefix/share/man/man6/vgademo.6.gz"

mkdir "$scratch/elsewhere"
(cd "$scratch/elsewhere" && VGADEMO_DRIVER="png:$scratch/installed" "$scratch/prefix/bin/vgademo" </dev/null)
VGADEMO_DRIVER="png:$scratch/built" "$build/vgademo" </dev/null
for n in 1 2 3; do
  cmp "$scratch/installed/frame-$n.png" "$scratch/built/frame-$n.png"
done
echo "the installed program's three frames equal the build's"

#!/bin/sh
# The files the tools make are the committed ones, byte for byte: the
# screenshots from the built program, and the Windows icon from the page's
# svg (skipped, status 77, where the icon's tools are missing).
#   tests/made_files_test.sh PROGRAM
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
VGADEMO=$1 "$root/tools/make-screenshots" "$scratch"
for name in sin cos lines; do
  cmp "$scratch/$name.png" "$root/docs/$name.png" || { echo "docs/$name.png is not what tools/make-screenshots makes"; status=1; }
done
for tool in rsvg-convert convert icotool; do
  command -v "$tool" >/dev/null 2>&1 && continue
  [ "$status" -ne 0 ] && exit "$status"
  echo "SKIPPED: $tool is not installed (tools/install-deps --icon)"
  exit 77
done
"$root/tools/make-windows-icon" "$scratch/vgademo.ico" >/dev/null
cmp "$scratch/vgademo.ico" "$root/platform/windows/vgademo.ico" ||
  { echo "platform/windows/vgademo.ico is not what tools/make-windows-icon makes"; status=1; }
exit $status

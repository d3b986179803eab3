#!/bin/sh
# The README's first command and its Windows and DOS build commands on a fresh
# Debian 12, as a new user runs them:
#   tests/fresh_machine_test.sh
# Makes a minimal Debian 12 root (debootstrap --variant=minbase, bookworm with
# bookworm-updates and bookworm-security from Debian's mirror), copies the
# checkout into it and runs the three commands there, exactly as the README
# writes them, as root, without a terminal or a display. The first command
# then ends with "Error: Graphics hardware not detected" and status 10; the
# Windows build ends with status 0 and a vgademo.exe, the DOS build with
# status 0 and a VGADEMO.COM.
#
# Needs root, debootstrap and access to deb.debian.org. The root as
# debootstrap leaves it is kept as a tarball in VGADEMO_FRESH_CACHE
# (/var/cache/vgademo-fresh-machine) and unpacked again on later runs; the
# packages the commands install are always fetched anew.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror=http://deb.debian.org/debian
security_mirror=http://deb.debian.org/debian-security
cache=${VGADEMO_FRESH_CACHE:-/var/cache/vgademo-fresh-machine}
tarball=$cache/bookworm-minbase.tar

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_machine_test.sh: run it as root (it makes and enters a Debian root)" >&2
  exit 2
fi
command -v debootstrap >/dev/null 2>&1 || {
  echo "fresh_machine_test.sh: debootstrap is not installed (apt-get install debootstrap)" >&2
  exit 2
}

work=$(mktemp -d /var/tmp/vgademo-fresh-XXXXXX)
root=$work/root
cleanup() {
  for mount in "$root/dev/pts" "$root/proc"; do
    if mountpoint -q "$mount" 2>/dev/null; then umount "$mount"; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The root, from the cache or made anew.
mkdir -p "$root"
if [ -f "$tarball" ]; then
  tar -xpf "$tarball" -C "$root"
else
  echo "making a Debian 12 root with debootstrap (kept in $tarball)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 40 "$work/debootstrap.log"
    echo "debootstrap failed"
    exit 1
  }
  apt_lists="$root/var/lib/apt/lists"
  rm -rf "$apt_lists" && mkdir -p "$apt_lists/partial"
  mkdir -p "$cache"
  tar -cpf "$tarball.part" -C "$root" . && mv "$tarball.part" "$tarball"
fi
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"

# The checkout as it stands (its tracked files), without any build of it.
checkout=$root/root/vgademo
mkdir -p "$checkout"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached | tar --null -T - -cf -) | tar -xf - -C "$checkout"
else
  tar -cf - -C "$source_dir" --exclude='./build*' . | tar -xf - -C "$checkout"
fi

# The commands as the README writes them: the first line of its first sh
# block, and its lines that set up and build the Windows and the DOS program.
first_command=$(awk '/^```sh$/ { getline; print; exit }' "$source_dir/README.md")
windows_command=$(grep -m 1 '^tools/install-deps --windows ' "$source_dir/README.md" || true)
dos_command=$(grep -m 1 '^tools/install-deps --dos ' "$source_dir/README.md" || true)
if [ -z "$first_command" ] || [ -z "$windows_command" ] || [ -z "$dos_command" ]; then
  echo "the README's first command or its Windows or DOS build command is not where this test looks"
  exit 1
fi

# Runs a command in the root as root, in the checkout, with a clean
# environment: no terminal (input /dev/null, output a file), no display.
run_in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 /bin/sh -c "cd /root/vgademo && $1" </dev/null >"$2" 2>&1
}

failures=0

echo "fresh Debian 12: $first_command"
status=0
run_in_root "$first_command" "$work/first.log" || status=$?
last_line=$(tail -n 1 "$work/first.log")
if [ "$status" -eq 10 ] && [ "$last_line" = "Error: Graphics hardware not detected" ]; then
  echo "ok: status 10, \"$last_line\""
else
  tail -n 60 "$work/first.log"
  echo "FAILED: the first command ended with status $status and \"$last_line\";" \
    "expected status 10 and \"Error: Graphics hardware not detected\""
  failures=$((failures + 1))
fi

# A build command of the README's: status 0 and the program it makes.
expect_build() {
  name=$1 build_command=$2 program=$3
  echo "fresh Debian 12: $build_command"
  status=0
  run_in_root "$build_command" "$work/$name.log" || status=$?
  if [ "$status" -eq 0 ] && [ -f "$checkout/$program" ]; then
    echo "ok: status 0, $program"
  else
    tail -n 60 "$work/$name.log"
    echo "FAILED: the $name build command ended with status $status"
    failures=$((failures + 1))
  fi
}
expect_build Windows "$windows_command" build-windows/vgademo.exe
expect_build DOS "$dos_command" build-dos/VGADEMO.COM
# The README runs the DOS program in DOSBox after that command.
if run_in_root "command -v dosbox" "$work/dosbox.log"; then
  echo "ok: DOSBox installed"
else
  echo "FAILED: tools/install-deps --dos installed no DOSBox"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]

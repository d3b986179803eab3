#!/bin/sh
# The README's commands on a fresh Debian 12 or 13, as a new user runs them:
#   tests/fresh_machine_test.sh [bookworm|trixie] [--test]
# (12 and 13 name the releases too; bookworm is the default). Makes a minimal
# root of the release (debootstrap --variant=minbase, with its -updates and
# -security suites from Debian's mirror), copies the checkout into it and runs
# there, exactly as the README writes them, as root, without a terminal or a
# display:
# - tools/install-deps as a user without sudo, which says to run it as root;
# - the first command, which ends with "Error: Graphics hardware not
#   detected" and status 10;
# - the Windows and the DOS build commands (status 0, vgademo.exe, VGADEMO.COM);
# - the package command, and the package installed in a second fresh root by
#   the README's apt-get line: the terminal driver then draws in a
#   pseudo-terminal and the window on an X server of this test's own (Xvfb,
#   every pixel against the png driver's frame); installed with
#   --no-install-recommends in a third, asking for the window names SDL2's
#   library, with status 10, and the terminal still draws;
# - with --test, the README's test command, the whole suite, in the first root.
#
# Needs root, debootstrap, access to deb.debian.org, and for the window Xvfb,
# xdotool and ImageMagick here (tools/install-deps --test). Each root as
# debootstrap leaves it is kept as a tarball in VGADEMO_FRESH_CACHE
# (/var/cache/vgademo-fresh-machine) and unpacked again on later runs; the
# packages the commands install are always fetched anew.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror=http://deb.debian.org/debian
security_mirror=http://deb.debian.org/debian-security
cache=${VGADEMO_FRESH_CACHE:-/var/cache/vgademo-fresh-machine}

release=bookworm whole_suite=no
for arg in "$@"; do
  case $arg in
  bookworm | 12) release=bookworm ;;
  trixie | 13) release=trixie ;;
  --test) whole_suite=yes ;;
  *)
    echo "usage: tests/fresh_machine_test.sh [bookworm|trixie|12|13] [--test]" >&2
    exit 2
    ;;
  esac
done
case $release in
bookworm) name="Debian 12" ;;
trixie) name="Debian 13" ;;
esac
tarball=$cache/$release-minbase.tar

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_machine_test.sh: run it as root (it makes and enters a Debian root)" >&2
  exit 2
fi
command -v debootstrap >/dev/null 2>&1 || {
  echo "fresh_machine_test.sh: debootstrap is not installed (apt-get install debootstrap)" >&2
  exit 2
}
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "fresh_machine_test.sh: $tool is not installed (tools/install-deps --test)" >&2
    exit 2
  }
done

work=$(mktemp -d /var/tmp/vgademo-fresh-XXXXXX)
mounts=""  # the mounts made, latest first
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for mount in $mounts; do
    umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
  # Never removes through a mount that is still there (this machine's /dev, /tmp).
  if grep -q " $work/" /proc/mounts; then
    echo "fresh_machine_test.sh: $work is left as it is: something is still mounted in it" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mount_in() {
  mount "$@"
  eval "mounts=\"\${$#} \$mounts\""
}

# A fresh root of the release in $work/$1, from the cache or made anew, with
# the kernel's file systems the suite's programs need (terminals, shared
# memory for the browsers).
make_root() {
  root=$work/$1
  mkdir -p "$root"
  if [ ! -f "$tarball" ]; then
    echo "making a $name root with debootstrap (kept in $tarball)"
    mkdir -p "$work/debootstrap"
    debootstrap --variant=minbase "$release" "$work/debootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 || {
      tail -n 40 "$work/debootstrap.log"
      echo "debootstrap failed"
      exit 1
    }
    rm -rf "$work/debootstrap/var/lib/apt/lists" && mkdir -p "$work/debootstrap/var/lib/apt/lists/partial"
    mkdir -p "$cache"
    tar -cpf "$tarball.part" -C "$work/debootstrap" . && mv "$tarball.part" "$tarball"
    rm -rf "$work/debootstrap"
  fi
  tar -xpf "$tarball" -C "$root"
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security_mirror $release-security main
EOF
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The certificate authorities this machine trusts for the npm registry
  # (its network may have one of its own), for npm in the root.
  if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    cp /etc/ssl/certs/ca-certificates.crt "$root/etc/machine-ca-certificates.crt"
  fi
  # The root a mount point of its own, as on a machine: the full-disk test
  # mounts a tmpfs in a namespace whose / it makes private.
  mount_in --bind "$root" "$root"
  mount_in -t proc proc "$root/proc"
  mount_in --bind /dev "$root/dev"
  mount_in --bind /dev/pts "$root/dev/pts"
  mount_in -t tmpfs tmpfs "$root/dev/shm"
  mount_in --bind /sys "$root/sys"
  # This machine's /tmp, where X servers leave their lock files: the roots
  # share its network, so an X server started in one must see which display
  # numbers are taken here, and those here which it takes.
  mount_in --bind /tmp "$root/tmp"
}

# The checkout as it stands (its tracked files), without any build of it, in
# /root/vgademo of root $1.
copy_checkout() {
  checkout=$work/$1/root/vgademo
  mkdir -p "$checkout"
  if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached | tar --null -T - -cf -) | tar -xf - -C "$checkout"
  else
    tar -cf - -C "$source_dir" --exclude='./build*' . | tar -xf - -C "$checkout"
  fi
}

# Runs command $2 in root $1 as root, in the checkout, with a clean
# environment (and the variables after $3): no terminal (input /dev/null,
# output the file $3), no display.
run_in_root() {
  into=$1 command=$2 log=$3
  shift 3
  chroot "$work/$into" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/machine-ca-certificates.crt "$@" \
    /bin/sh -c "cd /root/vgademo && $command" </dev/null >"$log" 2>&1
}

# A README line that starts with $1 (in a list's code block too), or the first line of its first sh
# block for "first".
readme_command() {
  if [ "$1" = first ]; then
    awk '/^```sh$/ { getline; print; exit }' "$source_dir/README.md"
  else
    awk -v start="$1" '{ sub(/^ +/, "") } index($0, start) == 1 { print; exit }' "$source_dir/README.md"
  fi
}

began=$(date +%s)
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A command that must end with status $3 and last line $4 (any for "").
expect_run() {
  into=$1 command=$2 want_status=$3 want_line=$4 log=$5
  shift 5
  echo "fresh $name: $command"
  status=0
  run_in_root "$into" "$command" "$log" "$@" || status=$?
  last_line=$(tail -n 1 "$log")
  if [ "$status" -eq "$want_status" ] && { [ -z "$want_line" ] || [ "$last_line" = "$want_line" ]; }; then
    echo "ok: status $status${want_line:+, \"$last_line\"}"
  else
    tail -n 60 "$log"
    fail "status $status and \"$last_line\"; expected status $want_status${want_line:+ and \"$want_line\"}"
  fi
}

# A build command of the README's: status 0 and the program it makes.
expect_build() {
  what=$1 build_command=$2 program=$3
  expect_run main "$build_command" 0 "" "$work/$what.log"
  [ -f "$work/main/root/vgademo/$program" ] || fail "the $what build made no $program"
}

# The installed demo's terminal driver in a pseudo-terminal (util-linux's
# script, which every Debian has), three keys typed: status 0, and each
# screen drawn in block symbols with its caption.
expect_terminal() {
  into=$1
  echo "fresh $name, installed: VGADEMO_DRIVER=terminal vgademo in a pseudo-terminal"
  status=0
  (sleep 2; printf a; sleep 1; printf b; sleep 1; printf c; sleep 2) |
    chroot "$work/$into" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color \
      script -qfec "VGADEMO_DRIVER=terminal vgademo" /dev/null >"$work/$into-terminal.log" 2>&1 || status=$?
  for caption in Sin Cos Lines; do
    grep -q "$caption" "$work/$into-terminal.log" || fail "the terminal shows no \"$caption\""
  done
  # U+2580 to U+25BF: the block and quadrant symbols.
  grep -q "$(printf '\342\226')" "$work/$into-terminal.log" || fail "the terminal shows no block symbols"
  if [ "$status" -eq 0 ]; then
    echo "ok: status 0, the three screens in block symbols"
  else
    fail "the terminal driver ended with status $status"
  fi
}

# An X server of this test's own, reached from the roots through its abstract
# socket (the roots share this machine's network).
start_xvfb() {
  [ -z "$xvfb" ] || return 0
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  display=:$(cat "$work/display")
}

# The installed demo's window on that X server: the first screen, every pixel
# against the png driver's frame, then three keys end it with status 0.
expect_window() {
  into=$1
  echo "fresh $name, installed: VGADEMO_DRIVER=window vgademo under Xvfb"
  run_in_root "$into" "VGADEMO_DRIVER=png:/root/frames vgademo" "$work/$into-png.log"
  chroot "$work/$into" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin DISPLAY="$display" VGADEMO_DRIVER=window \
    vgademo </dev/null >"$work/$into-window.log" 2>&1 &
  demo=$!
  id=""
  for _ in $(seq 100); do
    id=$(DISPLAY=$display xdotool search --onlyvisible --name '^vgademo$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    kill "$demo" 2>/dev/null || true
    wait "$demo" || true
    fail "no window appeared: $(cat "$work/$into-window.log")"
    return
  fi
  sleep 0.5
  DISPLAY=$display import -window "$id" "$work/$into-window.png"
  differ=$(compare -metric AE "$work/$into-window.png" "$work/$into/root/frames/frame-1.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "the window differs from the frame in $differ pixels"
  for key in a b c; do
    DISPLAY=$display xdotool windowfocus --sync "$id" key "$key" 2>/dev/null || true
    sleep 0.3
  done
  status=0
  wait "$demo" || status=$?
  if [ "$status" -ne 0 ]; then
    fail "the window ended with status $status: $(cat "$work/$into-window.log")"
  elif [ "$differ" = 0 ]; then
    echo "ok: the window shows the first screen exactly, status 0"
  fi
}

# The installed demo without its recommended libraries: the window names
# SDL2's; the terminal, which needs libchafa only for its knowledge of TERM,
# still draws.
expect_missing_libraries() {
  into=$1
  expect_run "$into" "VGADEMO_DRIVER=window vgademo" 10 \
    "Error: Device driver file not found (libSDL2-2.0.so.0)" "$work/$into-no-sdl.log" DISPLAY="$display"
  expect_terminal "$into"
}

first_command=$(readme_command first)
windows_command=$(readme_command "tools/install-deps --windows ")
dos_command=$(readme_command "tools/install-deps --dos ")
package_command=$(readme_command "tools/install-deps --package ")
install_command=$(readme_command "apt-get install ./build/")
test_command=$(readme_command "tools/install-deps --test ")
for command in "$first_command" "$windows_command" "$dos_command" "$package_command" "$install_command" \
  "$test_command"; do
  [ -n "$command" ] || {
    echo "one of the README's commands is not where this test looks"
    exit 1
  }
done

make_root main
copy_checkout main

# A user who is not root, on a machine without sudo: told what to do.
echo "fresh $name: tools/install-deps as a user, without sudo"
status=0
chroot --userspec=nobody:nogroup "$work/main" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
  /bin/sh -s <"$work/main/root/vgademo/tools/install-deps" >"$work/no-sudo.log" 2>&1 || status=$?
if [ "$status" -eq 1 ] && grep -q "needs root, and sudo is not installed" "$work/no-sudo.log"; then
  echo "ok: status 1, \"$(tail -n 1 "$work/no-sudo.log")\""
else
  fail "install-deps without sudo ended with status $status: $(cat "$work/no-sudo.log")"
fi
expect_run main "$first_command" 10 "Error: Graphics hardware not detected" "$work/first.log"
expect_build Windows "$windows_command" build-windows/vgademo.exe
expect_build DOS "$dos_command" build-dos/VGADEMO.COM
# The README runs the DOS program in DOSBox after that command.
if run_in_root main "command -v dosbox" "$work/dosbox.log"; then
  echo "ok: DOSBox installed"
else
  fail "tools/install-deps --dos installed no DOSBox"
fi

expect_run main "$package_command" 0 "" "$work/package.log"
deb=$(find "$work/main/root/vgademo/build" -maxdepth 1 -name 'vgademo_*.deb' 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  start_xvfb
  # A machine in use has its package lists; the user answers apt's question.
  for into in installed bare; do
    make_root "$into"
    mkdir -p "$work/$into/root/vgademo/build"
    cp "$deb" "$work/$into/root/vgademo/build/"
    echo 'APT::Get::Assume-Yes "true";' >"$work/$into/etc/apt/apt.conf.d/90answer-yes"
    run_in_root "$into" "apt-get update -q" "$work/$into-update.log" || {
      cat "$work/$into-update.log"
      exit 1
    }
  done
  expect_run installed "$install_command" 0 "" "$work/installed-apt.log" DEBIAN_FRONTEND=noninteractive
  expect_terminal installed
  expect_window installed
  bare_install=$(echo "$install_command" | sed 's/apt-get install/apt-get install --no-install-recommends/')
  expect_run bare "$bare_install" 0 "" "$work/bare-apt.log" DEBIAN_FRONTEND=noninteractive
  expect_missing_libraries bare
else
  fail "the package command made no build/vgademo_*.deb"
fi

if [ "$whole_suite" = yes ]; then
  started=$(date +%s)
  failed_before=$failures
  expect_run main "$test_command" 0 "" "$work/suite.log"
  grep -E 'tests passed|tests failed|Total Test time' "$work/suite.log" || true
  if [ "$failures" -ne "$failed_before" ]; then
    echo "the failed tests once more, with their output:"
    run_in_root main "ctest --preset default --rerun-failed --output-on-failure" "$work/rerun.log" || true
    tail -n 400 "$work/rerun.log"
  fi
  echo "the whole test command took $(($(date +%s) - started)) s"
fi

echo "fresh $name: $failures failed, in $(($(date +%s) - began)) s"
[ "$failures" -eq 0 ]

#!/bin/sh
# bench/refresh-figures rewrites only the rows it measures: on a copy of the
# benchmarks page whose no-op row is made stale, that row is measured afresh
# from the built program and every other line, in the tables and around them,
# stays byte for byte.
#   tests/refresh_figures_test.sh BUILD
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
doc=$scratch/BENCHMARKS.md
row='| Headless run, no-op |'
awk -v row="$row" 'index($0, row) == 1 { $0 = row " stale | stale | 0 × | 2000-01-01, load 0 |" } { print }' \
  "$root/docs/BENCHMARKS.md" >"$doc"
before=$(date -u +%Y-%m-%d)
"$root/bench/refresh-figures" --doc "$doc" --build "$1" --runs 2 --only noop
after=$(date -u +%Y-%m-%d)
grep -F "$row" "$doc" | grep -qE "^\| Headless run, no-op \| the whole demo.* ms \| .*/bin/true.* ms \| [0-9.]+ × \| ($before|$after), load [0-9.]+ \|$" ||
  { echo "no fresh no-op row:"; grep -F "$row" "$doc" || true; exit 1; }
grep -vF "$row" "$root/docs/BENCHMARKS.md" >"$scratch/before"
grep -vF "$row" "$doc" >"$scratch/after"
diff "$scratch/before" "$scratch/after" || { echo "refresh-figures changed more than the no-op row"; exit 1; }

#!/usr/bin/env bash
# Makes the README's pictures: LEXFORGE's and the tour's screens taken on the headless host,
# cell for cell, and rendered by ansilove in the PC's own font and colours.
#   tools/screenshots.sh [DIRECTORY]     (default: docs/ of the source tree)
# The programs must be built first (make screenshots does both); SCREENSHOTS_BIN names
# another build of the screenshots program.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
program=${SCREENSHOTS_BIN:-$root/build/bin/screenshots}

if ! command -v ansilove >/dev/null; then
  echo "screenshots: ansilove is missing; tools/deps.sh installs it" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "screenshots: '$program' is not built; run make screenshots" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# The program works in a directory of its own: LEXFORGE's editor writes its category file
# into the current directory, the tour makes its scratch directory under TMPDIR.
(cd "$work" && TMPDIR="$work" "$program" "$work") >"$work/names"
while read -r name; do
  # A .bin file is the PC's text screen as it is in memory: character and attribute bytes.
  # Nine-pixel cells (-b 9) as a VGA shows the text screen.
  ansilove -q -t bin -c 80 -b 9 -o "$out/$name.png" "$work/$name.bin" >/dev/null
  echo "$out/$name.png"
done <"$work/names"

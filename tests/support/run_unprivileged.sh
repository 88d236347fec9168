#!/usr/bin/env bash
# Runs the tests of BINARY that FILTER names as the unprivileged user nobody, for a root
# that would otherwise see them skip themselves (the superuser passes every permission
# check). They must all run and pass. As any other user they already run in their own
# binary, and this reports itself skipped.
#   usage: run_unprivileged.sh BINARY FILTER
set -euo pipefail
binary=$1
filter=$2
if [[ $(id -u) -ne 0 ]]; then
  echo "not root: these tests run unprivileged in their own binary"
  exit 77
fi
group=$(id -gn nobody)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir "$work/tmp"
chown nobody:"$group" "$work/tmp"
# A copy, since the build tree may lie where nobody cannot reach it.
cp "$binary" "$work/test"
chmod 0755 "$work/test"
status=0
out=$(cd "$work/tmp" && TMPDIR="$work/tmp" HOME="$work/tmp" \
  setpriv --reuid=nobody --regid="$group" --clear-groups \
  "$work/test" --gtest_filter="$filter" --gtest_color=no 2>&1) || status=$?
echo "$out"
if [[ $status -ne 0 ]]; then exit "$status"; fi
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "run_unprivileged: a test skipped itself as nobody" >&2
  exit 1
fi
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$out"; then
  echo "run_unprivileged: no test matched $filter" >&2
  exit 1
fi

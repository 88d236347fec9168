#!/usr/bin/env bash
# tools/deps.sh on a machine without cmake and g++ (a PATH without them), as another user and
# as root, with stand-ins for id and apt-get: the line it prints for root, and an install
# whose chatter goes to the log, one line on the terminal.
set -euo pipefail
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash dirname mkdir tail cat pwd; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
fail() { echo "FAIL: $*" >&2; exit 1; }

# Another user: the apt-get line to run as root, apt-get update first, no sudo; status 1.
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
chmod +x "$work/bin/id"
status=0
env -i PATH="$work/bin" bash "$deps" 2>"$work/user.err" || status=$?
[ "$status" = 1 ] || fail "as a user: status $status"
grep -q '^  apt-get update && apt-get install -y cmake g++' "$work/user.err" ||
  fail "as a user: no apt-get line in: $(cat "$work/user.err")"
! grep -q sudo "$work/user.err" || fail "as a user: a sudo line: $(cat "$work/user.err")"

# Root: apt-get's output in the log, one line on the terminal, status 0.
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\necho "apt-get $*"\necho "debconf: delaying package configuration" >&2\n' \
  >"$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
env -i PATH="$work/bin" TV_DEPS_LOG="$work/deps.log" bash "$deps" >"$work/root.out" \
  2>"$work/root.err" || fail "as root: status $?: $(cat "$work/root.err")"
[ "$(wc -l <"$work/root.err")" = 1 ] || fail "as root: not one line: $(cat "$work/root.err")"
grep -q "^Installing .*cmake g++" "$work/root.err" || fail "as root: $(cat "$work/root.err")"
[ ! -s "$work/root.out" ] || fail "as root: standard output: $(cat "$work/root.out")"
grep -q '^apt-get update' "$work/deps.log" || fail "as root: no update in the log"
grep -q '^apt-get install .*cmake g++' "$work/deps.log" || fail "as root: no install in the log"
grep -q '^debconf:' "$work/deps.log" || fail "as root: apt's warnings not in the log"

# Root, the install failing: the log's end shown, status 1.
printf '#!/bin/sh\necho "E: Unable to locate package $*" >&2\nexit 100\n' >"$work/bin/apt-get"
status=0
env -i PATH="$work/bin" TV_DEPS_LOG="$work/deps.log" bash "$deps" 2>"$work/fail.err" ||
  status=$?
[ "$status" = 1 ] || fail "failed install: status $status"
grep -q '^E: Unable to locate package' "$work/fail.err" || fail "failed install: $(cat "$work/fail.err")"
echo "ok"

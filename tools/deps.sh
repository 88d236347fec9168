#!/usr/bin/env bash
# Makes sure the Debian packages the build and tests need are present. Run as root it
# installs what is missing; otherwise it prints the apt-get line for root to run (a fresh
# Debian has no sudo). git and make come first, by hand: they fetch and run this. With `lint`,
# the formatter and the linter are needed too; with `fuzz`, clang and its libFuzzer; with
# `docs`, Doxygen and Python (the reference and the section-3 pages); with `package`, those
# and what makes and checks the Debian packages.
set -euo pipefail

need=()
have_file() { [ -e "$1" ]; }
check() {  # check PACKAGE FILE
  have_file "$2" || need+=("$1")
}
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
check libgtest-dev /usr/include/gtest/gtest.h
check libgmock-dev /usr/include/gmock/gmock.h
check libbenchmark-dev /usr/include/benchmark/benchmark.h
check libncurses-dev /usr/include/term.h
check libvterm-dev /usr/include/vterm.h
check pkg-config /usr/bin/pkg-config
check strace /usr/bin/strace  # the tests that kill the programs at each commit call
check ansilove /usr/bin/ansilove  # the screenshots (make screenshots, and their test)
if [ "${1:-}" = lint ]; then
  command -v clang-format >/dev/null || need+=(clang-format)
  command -v clang-tidy >/dev/null || need+=(clang-tidy)
  command -v python3 >/dev/null || need+=(python3)  # the include check
fi

if [ "${1:-}" = docs ] || [ "${1:-}" = package ]; then
  command -v doxygen >/dev/null || need+=(doxygen)
  command -v python3 >/dev/null || need+=(python3)  # the section-3 pages from Doxygen's XML
fi
if [ "${1:-}" = package ]; then
  check dpkg-dev /usr/bin/dpkg-shlibdeps  # the packages' Depends, and dpkg-buildflags
  check file /usr/bin/file  # how CPack tells the programs apart for dpkg-shlibdeps
  check lintian /usr/bin/lintian
fi

if [ "${1:-}" = fuzz ]; then
  command -v clang++ >/dev/null || need+=(clang)
  # libFuzzer and the sanitizers' run-time for the default clang (clang-14 on bookworm).
  if command -v clang++ >/dev/null; then
    fuzzer=$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")
    [ -f "$fuzzer" ] || need+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
  else
    need+=(libclang-rt-14-dev)
  fi
fi

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  # apt's and dpkg's chatter (and debconf's warnings on a machine without apt-utils) go to a
  # log; the terminal gets one line, and the log's end only if the install fails.
  log=${TV_DEPS_LOG:-$(cd "$(dirname "$0")/.." && pwd)/build/deps.log}
  mkdir -p "$(dirname "$log")"
  echo "Installing the packages the build needs (log in $log): ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"; } \
      >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "Installing failed; the whole output is in $log" >&2
    exit 1
  fi
else
  echo "Missing packages. As root, install them with:" >&2
  echo "  apt-get update && apt-get install -y ${need[*]}" >&2
  exit 1
fi

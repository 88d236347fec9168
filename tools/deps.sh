#!/usr/bin/env bash
# Makes sure the Debian packages the build and tests need are present. Run as root it
# installs what is missing; otherwise it prints the one apt-get line to run. With `lint`,
# the formatter and the linter are needed too; with `fuzz`, clang and its libFuzzer.
set -euo pipefail

need=()
have_file() { [ -e "$1" ]; }
check() {  # check PACKAGE FILE
  have_file "$2" || need+=("$1")
}
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
check libgtest-dev /usr/include/gtest/gtest.h
check libgmock-dev /usr/include/gmock/gmock.h
check libbenchmark-dev /usr/include/benchmark/benchmark.h
check libncurses-dev /usr/include/term.h
check libvterm-dev /usr/include/vterm.h
check pkg-config /usr/bin/pkg-config
check ansilove /usr/bin/ansilove  # the screenshots (make screenshots, and their test)
if [ "${1:-}" = lint ]; then
  command -v clang-format >/dev/null || need+=(clang-format)
  command -v clang-tidy >/dev/null || need+=(clang-tidy)
  command -v python3 >/dev/null || need+=(python3)  # the include check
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
  echo "Installing missing packages: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${need[*]}" >&2
  exit 1
fi

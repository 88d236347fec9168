#!/usr/bin/env bash
# The Debian packages as their users get them: lintian finds no error in them, and unpacked
# into a scratch root the programs run and the README's "Using the libraries" example builds
# against that root through the CMake package and through pkg-config.
#   tests/package/deb_test.sh BUILD_DIR     (the packages are BUILD_DIR/*.deb)
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shopt -s nullglob
programs=("$build"/tarnvex-utils_*.deb)
dev=("$build"/libtarnvex-utils-dev_*.deb)
if [ ${#programs[@]} -ne 1 ] || [ ${#dev[@]} -ne 1 ]; then
  echo "deb_test: expected one tarnvex-utils and one libtarnvex-utils-dev package in $build" >&2
  exit 1
fi
fail() { echo "deb_test: $*" >&2; exit 1; }

# Errors fail; warnings are shown (lintian run as root says so each time: left out).
status=0
report=$(lintian --fail-on error --display-level '>=warning' "${programs[0]}" "${dev[0]}" 2>&1) ||
  status=$?
grep -v 'running with root privileges' <<<"$report" || true
[ $status -eq 0 ] || fail "lintian reports errors (above)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvex-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "${programs[0]}" "$root"
dpkg-deb -x "${dev[0]}" "$root"

version=$(dpkg-deb -f "${programs[0]}" Version)
for program in lexforge skeldrin; do
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out', not '$program $version'"
done

# The README's example, its CMake lines and its pkg-config line, as the README has them: the
# first C++ and CMake blocks of the section (later ones show other ways, as a subproject) and
# the g++ line of its shell blocks.
section() { sed -n '/^### Using the libraries/,/^## /p' "$source_dir/README.md"; }
# block LANG [first]: the lines of every block in LANG, or with `first` of the first alone.
block() {
  section | awk -v lang="$1" -v first="${2:-}" \
    '$0 == "```" lang { on = 1; next } on && /^```/ { if (first != "") exit; on = 0; next } on'
}
example=$work/example
mkdir -p "$example"
block cpp first >"$example/main.cc"
{
  echo 'cmake_minimum_required(VERSION 3.25)'
  echo 'project(myprogram LANGUAGES CXX)'
  echo 'add_executable(myprogram main.cc)'
  block cmake first
} >"$example/CMakeLists.txt"
compile=$(block sh | grep -E '^g\+\+ .*pkg-config' || true)
[ -s "$example/main.cc" ] && grep -q find_package "$example/CMakeLists.txt" && [ -n "$compile" ] ||
  fail "README.md's \"Using the libraries\" has no C++ example, CMake lines or pkg-config line"

# Through the CMake package, found under the scratch root and nowhere else.
cmake -S "$example" -B "$example/cmake-build" -DCMAKE_PREFIX_PATH="$root/usr" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the example's CMake configure failed"; }
package_dir=$(sed -n 's/^TarnvexUtils_DIR:PATH=//p' "$example/cmake-build/CMakeCache.txt")
case $package_dir in
  "$root"/*) ;;
  *) fail "CMake found the package in '$package_dir', not under the scratch root" ;;
esac
cmake --build "$example/cmake-build" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the example did not build through the CMake package"; }
[ -x "$example/cmake-build/myprogram" ] || fail "the CMake build made no program"

# Through pkg-config, with PKG_CONFIG_PATH naming the root's own directory.
pc_file=$(find "$root" -name tarnvex-utils.pc)
[ -n "$pc_file" ] || fail "no tarnvex-utils.pc in the package"
export PKG_CONFIG_PATH=${pc_file%/*}
prefix=$(pkg-config --variable=prefix tarnvex-utils)
[ "$(cd "$prefix" && pwd)" = "$root/usr" ] || fail "the pkg-config file puts its prefix at '$prefix'"
(cd "$example" && bash -c "$compile -o pkg-program") >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the example did not build with: $compile"; }
[ -x "$example/pkg-program" ] || fail "the pkg-config build made no program"

echo "deb_test: $(basename "${programs[0]}") and $(basename "${dev[0]}"): lintian clean of errors;" \
  "the programs run; the README's example builds through CMake and pkg-config"

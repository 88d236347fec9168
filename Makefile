# Front door of the build: make, make run, make test, make asan, make bench, make lint, make fuzz,
# make docs, make deb.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
PRESET ?= dev
JOBS ?= $(shell nproc)
BIN := build/bin
SCRATCH ?= build/scratch

.PHONY: all deps configure run tour bulletin test asan bench lint fuzz install clean screenshots \
  docs man3 deb

# Under make -jN the build shares make's job slots (a -j of its own would make the inner make
# warn and leave the jobserver); otherwise it runs JOBS at once.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))
# Builds only the named targets (and what they link), not the tests and benchmarks.
BUILD_TARGETS = cmake --build --preset $(PRESET) $(BUILD_JOBS) --target

all: configure
	+cmake --build --preset $(PRESET) $(BUILD_JOBS)

deps:
	@tools/deps.sh

# A preset is configured again whenever the presets or any CMake file changed since.
CMAKE_INPUTS := CMakePresets.json $(shell find . -path ./build -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -print)

configure: deps build/$(PRESET)/.configured

# After deps, also under make -j: a fresh machine has no cmake until deps has installed it.
build/%/.configured: $(CMAKE_INPUTS) | deps
	@cmake --preset $* >/dev/null
	@touch $@

# LEXFORGE in a scratch directory, so category files land there.
run: configure
	+$(BUILD_TARGETS) lexforge
	@mkdir -p $(SCRATCH)
	cd $(SCRATCH) && $(CURDIR)/$(BIN)/lexforge

# The tour of the libraries, in the same scratch directory.
tour: configure
	+$(BUILD_TARGETS) tour
	@mkdir -p $(SCRATCH)
	cd $(SCRATCH) && $(CURDIR)/$(BIN)/tour

# SKELDRIN on copies of the sample game files; both bulletins are shown. Each bulletin opens
# with a clear-screen line and a cursor-home line, left out here so the second does not wipe
# the first (and the run's own output) off the terminal.
bulletin: configure
	+$(BUILD_TARGETS) skeldrin
	@rm -rf $(SCRATCH)/bulletin && mkdir -p $(SCRATCH)/bulletin
	cp examples/tarnvex.cnf examples/player.dat $(SCRATCH)/bulletin/
	cd $(SCRATCH)/bulletin && $(CURDIR)/$(BIN)/skeldrin
	@echo; echo "=== $$(sed -n 10p examples/tarnvex.cnf | tr -d '\r') (plain) ==="
	@tail -n +3 "$(SCRATCH)/bulletin/$$(sed -n 10p examples/tarnvex.cnf | tr -d '\r')"
	@echo; echo "=== $$(sed -n 9p examples/tarnvex.cnf | tr -d '\r') (ANSI) ==="
	@tail -n +3 "$(SCRATCH)/bulletin/$$(sed -n 9p examples/tarnvex.cnf | tr -d '\r')"; printf '\033[0m\n'

# ctest pads every result line to the longest test name of the run and announces each test
# before its result. One line per test here, the result first and the name last, unpadded;
# the failures' output and the summary come through as ctest writes them.
CTEST_LINES := sed -u -E -e '/^ +Start +[0-9]+: /d' \
  -e 's/^ *([0-9]+\/[0-9]+) Test +\#[0-9]+: ([^ ]+) \.* *(.*[^ ]) +([0-9.]+ sec)$$/\1 \3 \4  \2/'

test: all
	@echo ctest --preset $(PRESET)
	@set -o pipefail; ctest --preset $(PRESET) | $(CTEST_LINES)

# The README's pictures in docs/, made again from the programs' screens.
screenshots: configure
	+$(BUILD_TARGETS) screenshots
	tools/screenshots.sh

asan: deps build/asan/.configured
	+cmake --build --preset asan $(BUILD_JOBS)
	@echo ctest --preset asan
	@set -o pipefail; ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --preset asan | $(CTEST_LINES)

bench: all
	build/$(PRESET)/bench/tv_bench

lint: configure
	@tools/deps.sh lint
	tools/check_includes.py
	git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror
	set -o pipefail; git ls-files '*.cc' | grep -v '^tests/\|^bench/\|^examples/' | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p build/$(PRESET) --quiet --warnings-as-errors='*' 2>&1 | \
	  { grep -v 'warnings generated' || true; }

# libFuzzer binaries in build/fuzz/fuzz (clang, with address and undefined-behaviour checks).
# Run one on a copy of its seed corpus, for example:
#   mkdir -p build/corpus && cp -r fuzz/corpus/players build/corpus/
#   build/fuzz/fuzz/fuzz_players build/corpus/players fuzz/corpus/players
fuzz:
	@tools/deps.sh fuzz
	@test -f build/fuzz/CMakeCache.txt || cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# The libraries' reference (cmake/Docs.cmake): Doxygen's HTML in build/$(PRESET)/docs/html/,
# failing on any warning (an undocumented routine among them), and the check that the
# section-3 pages in man/ are what tools/man3.py makes of the headers; `make man3` writes them
# again after a header's documentation changed. Configured again first, so a Doxygen that
# tools/deps.sh has just installed is found.
docs man3: configure
	@tools/deps.sh docs
	@cmake build/$(PRESET) >/dev/null
	+cmake --build --preset $(PRESET) --target $@

# The Debian packages (cmake/Package.cmake) from a build of their own: Release, for /usr,
# without tests or benchmarks, compiled with Debian's build flags (hardened) and linking the
# system's shared C++ run-time and terminfo as a Debian package does. The packages land in
# build/deb/; lintian checks them, and tests/package/deb_test.sh unpacks them into a scratch
# root and runs and builds against what they hold. DEB_MAINTAINER sets their Maintainer field.
DEB_BUILD := build/deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb:
	@tools/deps.sh package
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTARNVEX_BUILD_TESTS=OFF -DTARNVEX_BUILD_BENCH=OFF -DTARNVEX_BUILD_EXAMPLES=OFF \
	  -DTARNVEX_STATIC_RUNTIME=OFF \
	  $(if $(DEB_MAINTAINER),"-DTARNVEX_PACKAGE_MAINTAINER=$(DEB_MAINTAINER)") \
	  "-DCMAKE_CXX_FLAGS=$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)" \
	  "-DCMAKE_SHARED_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_INSTALL_DOCDIR=share/doc/libtarnvex-utils-dev >/dev/null
	+cmake --build $(DEB_BUILD) $(BUILD_JOBS)
	+cmake --build $(DEB_BUILD) --target docs
	cd $(DEB_BUILD) && rm -f *.deb && \
	  SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct 2>/dev/null || date +%s) cpack -G DEB
	tests/package/deb_test.sh $(DEB_BUILD)

# The build is configured for PREFIX first, so that the libraries go where GNUInstallDirs
# puts them for it (lib/x86_64-linux-gnu under /usr on Debian, lib under /usr/local).
# DESTDIR=... stages the install under another root, as packagers do.
PREFIX ?= /usr/local
install: configure
	@cmake --preset $(PRESET) -DCMAKE_INSTALL_PREFIX=$(abspath $(PREFIX)) >/dev/null
	+$(BUILD_TARGETS) tarnvex_installed
	DESTDIR=$(DESTDIR) cmake --install build/$(PRESET) --strip

clean:
	rm -rf build

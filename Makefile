# Front door over CMake. `make run` builds and plays; `make test` builds and
# runs every test; `make sanitize` runs the suite again under ASan and UBSan;
# `make fuzz` builds the libFuzzer targets and runs each for FUZZ_SECONDS;
# `make bench` runs the benchmarks; `make bench-terminal` plays three games
# key by key at a pseudo-terminal and prints what the terminal receives and
# the latency beside minimal C programs (tools/bench-terminal.sh: ROUNDS=N,
# BENCH_TERMINAL=--quick for the bytes alone).
# `make run` and `make test` share one build folder configured the same way
# (the preset dev of CMakePresets.json), so neither reconfigures the other's.
# `make deb` builds the Debian package beside the source folder and checks it
# with lintian; `make deb-reproducible` builds it twice at different paths and
# compares the bytes; `make cross-check` runs the golden transcripts and model
# sessions against s390x and aarch64 builds under qemu-user.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
# Where `make install` records what it installed, for `make uninstall`:
# outside the build folders, so that `make clean` keeps it.
INSTALL_MANIFEST ?= install_manifest.txt
# Each build folder is configured by its preset of CMakePresets.json (the
# developers' builds treat warnings as errors). Only CMake's warnings and
# errors are shown: its progress lines ("-- Configuring done" and the like)
# go to the standard output, which is dropped.
configure = cmake --preset $(1) $(if $(2),-B $(2)) --log-level=WARNING > /dev/null
MAKEFLAGS += --no-print-directory

.PHONY: all run test bench bench-terminal sanitize fuzz format-check clean install uninstall deb \
  deb-reproducible cross-check

all: $(BUILD)/korvale

$(BUILD)/korvale: FORCE
	@tools/deps.sh run
	@$(call configure,dev,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target korvale

run: $(BUILD)/korvale
	@$(BUILD)/korvale

test:
	@tools/deps.sh test
	@$(call configure,dev,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) web-test-build-if-emscripten
	@tools/format-check.sh
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The in-process benchmarks (Google Benchmark) of the release build; the
# figures through pipes against a minimal C program are tools/bench-startup.sh.
bench:
	@tools/deps.sh test
	@$(call configure,dev,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target korvale_bench
	@$(BUILD)/korvale_bench

bench-terminal:
	@tools/bench-terminal.sh $(BENCH_TERMINAL)

sanitize:
	@tools/deps.sh fuzz
	@$(call configure,sanitize)
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE web

fuzz:
	@tools/deps.sh fuzz
	@$(call configure,fuzz)
	@cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

format-check:
	@tools/format-check.sh

# The package is ../korvale_VERSION_ARCH.deb (with its .buildinfo and
# .changes), where dpkg-buildpackage puts it; the source folder is cleaned
# after the build (--post-clean), so that it is left as it was.
# DEB_BUILD_OPTIONS=nocheck skips the build's tests.
deb:
	@tools/deps.sh deb
	@dpkg-buildpackage -us -uc -b --post-clean
	@lintian --pedantic --fail-on error,warning \
	  ../korvale_$$(dpkg-parsechangelog -S Version)_$$(dpkg --print-architecture).deb

# Two package builds of the current commit at different paths must give the
# same bytes.
deb-reproducible:
	@tools/deps.sh deb
	@tools/deb-reproducible.sh

CROSS_SESSIONS ?= 300
cross-check:
	@tools/deps.sh cross
	@tools/cross-check.sh $(CROSS_SESSIONS) $(JOBS)

# `make install` installs what `make` built, under PREFIX (/usr/local, which
# only root may write: su -c 'make install') or a PREFIX of the user's own
# (PREFIX=$HOME/.local puts the program in ~/.local/bin);
# `make install PREFIX=/usr DESTDIR=/tmp/stage` stages a package.
# `make uninstall` takes the last install away again (give it the same
# DESTDIR), the folders the install created with it.
install:
	@tools/install.sh install $(BUILD) "$(PREFIX)" "$(DESTDIR)" "$(INSTALL_MANIFEST)"

uninstall:
	@tools/install.sh uninstall "$(INSTALL_MANIFEST)" "$(DESTDIR)"

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-release build-bench-* build-cross-s390x \
	  build-cross-aarch64

FORCE:

include web/web.mk

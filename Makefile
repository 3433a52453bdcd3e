# Front door over CMake. `make run` builds and plays; `make test` builds and
# runs every test; `make sanitize` runs the suite again under ASan and UBSan;
# `make fuzz` builds the libFuzzer targets and runs each for FUZZ_SECONDS;
# `make bench` runs the benchmarks.
# `make run` and `make test` share one build folder configured the same way,
# so neither reconfigures the other's.
# `make deb` builds the Debian package beside the source folder and checks it
# with lintian; `make deb-reproducible` builds it twice at different paths and
# compares the bytes; `make cross-check` runs the golden transcripts and model
# sessions against s390x and aarch64 builds under qemu-user.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
# The developers' builds treat warnings as errors; configure output is cut to
# its warnings and errors.
CONFIGURE = cmake --log-level=WARNING -DKORVALE_WERROR=ON
MAKEFLAGS += --no-print-directory

.PHONY: all run test bench sanitize fuzz format-check clean install uninstall deb \
  deb-reproducible cross-check

all: $(BUILD)/korvale

$(BUILD)/korvale: FORCE
	@tools/deps.sh run
	@$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS) --target korvale

run: $(BUILD)/korvale
	@$(BUILD)/korvale

test:
	@tools/deps.sh test
	@$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS)
	@tools/format-check.sh
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The in-process benchmarks (Google Benchmark) of the release build; the
# figures through pipes against a minimal C program are tools/bench-startup.sh.
bench:
	@tools/deps.sh test
	@$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS) --target korvale_bench
	@$(BUILD)/korvale_bench

sanitize:
	@tools/deps.sh fuzz
	@CXX=clang++ $(CONFIGURE) -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVALE_SANITIZE=ON \
	  -DKORVALE_TESTS=ON
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure --no-tests=error -j $(JOBS)

fuzz:
	@tools/deps.sh fuzz
	@CXX=clang++ $(CONFIGURE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALE_SANITIZE=ON \
	  -DKORVALE_FUZZ=ON -DKORVALE_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

format-check:
	@tools/format-check.sh

# The package is ../korvale_VERSION_ARCH.deb (with its .buildinfo and
# .changes), where dpkg-buildpackage puts it. DEB_BUILD_OPTIONS=nocheck skips
# the build's tests.
deb:
	@tools/deps.sh deb
	@dpkg-buildpackage -us -uc -b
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

# `make install PREFIX=/usr DESTDIR=/tmp/stage` stages a package; the list of
# installed files stays in $(BUILD)/install_manifest.txt for `make uninstall`.
install: $(BUILD)/korvale
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The manifest lists the installed paths without DESTDIR, and its last line
# has no line end; give the same DESTDIR as to `make install`. Only files
# that are there are removed and named; the others are listed as absent.
uninstall:
	@if [ ! -f $(BUILD)/install_manifest.txt ]; then \
	  echo "$(BUILD)/install_manifest.txt not found: nothing was installed from $(BUILD)" >&2; \
	  exit 1; fi
	@absent=0; \
	while read -r f || [ -n "$$f" ]; do \
	  [ -n "$$f" ] || continue; \
	  if [ -e "$(DESTDIR)$$f" ] || [ -L "$(DESTDIR)$$f" ]; then \
	    echo "Removing $(DESTDIR)$$f"; rm -f "$(DESTDIR)$$f"; \
	  else \
	    echo "Not installed, left alone: $(DESTDIR)$$f"; absent=1; \
	  fi; \
	done < $(BUILD)/install_manifest.txt; \
	if [ $$absent = 1 ] && [ -z "$(DESTDIR)" ]; then \
	  echo "(A staged install is removed with the DESTDIR it was made with.)"; fi

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-cross-s390x build-cross-aarch64

FORCE:

include web/web.mk

# The program in a web page (included by the Makefile).
#   make web           builds $(BUILD)/web: index.html, korvale.js, korvale.wasm,
#                      xterm.js and xterm.css (each named by its content), the
#                      manifest, its icons and the service worker; and
#                      $(BUILD)/korvale.html, the page in one file
#   make web-run       serves $(BUILD)/web with its compressed twins on
#                      127.0.0.1 (WEB_PORT) and prints the address
#   make web-dist      every file of $(BUILD)/web with its gzip and brotli twins,
#                      and $(BUILD)/korvale-web.tar.gz of them with korvale.html,
#                      the same bytes from any clone of the same commit
#   make web-test      the web tests (CTest's label web: the node tests, the
#                      numeric tests and model sessions under node, the browser
#                      tests in chromium and firefox-esr), after installing and
#                      building what they need
# `make test` builds what the web tests need too whenever emscripten is
# installed, and runs them with the rest of the suite.
WEB_PORT ?= 8080
WEB_BUILD = $(BUILD)/wasm
WEB_OUT = $(BUILD)/web
# em++ runs its tools with the node on PATH; Debian's emscripten finds its own
# node modules there only by NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: web web-run web-dist web-test web-test-build web-test-build-if-emscripten web-deps web-npm \
  web-npm-dev web-npm-browser

# Debian's packages first (npm among them when there is none); then the
# page's terminal emulator from the lock file, and the tests' tools besides
# it only for the tests.
web-deps:
	@tools/deps.sh web
web-npm: web-deps
	@[ -f web/node_modules/@xterm/xterm/package.json ] || \
	  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --omit=dev --no-audit --no-fund --loglevel=error \
	    > /dev/null)
web-npm-dev: web-deps
	@[ -f web/node_modules/@xterm/headless/package.json ] || \
	  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null)
# The browser tests' driver, from their own lock file.
web-npm-browser: web-deps
	@[ -f tests/web/node_modules/puppeteer-core/package.json ] || (cd tests/web && \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null)

# emscripten's toolchain file and node to run what it builds, as emcmake
# would give them, without the line emcmake prints on every configure.
web: web-npm
	@$(WEB_ENV) cmake --log-level=WARNING -DKORVALE_WERROR=ON -S . -B $(WEB_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=$$($(WEB_ENV) em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) -DCMAKE_BUILD_TYPE=Release > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target korvale_web
	@node web/build-page.mjs $(WEB_BUILD)/web $(WEB_OUT) $(BUILD)/korvale.html

web-run: web-dist
	@node web/serve.mjs $(WEB_OUT) $(WEB_PORT)

# Sorted names, one owner, the sources' time on every file (the commit's, in
# a clone or a tarball of it: tools/source-epoch.sh), gzip without a name or
# time of its own.
web-dist: web
	@node web/compress.mjs $(WEB_OUT)
	@epoch=$$(tools/source-epoch.sh); \
	tar --sort=name --mtime=@$$epoch --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
	  -C $(BUILD) -cf - web korvale.html | gzip -9n > $(BUILD)/korvale-web.tar.gz
	@echo "$(BUILD)/korvale-web.tar.gz: $$(sha256sum < $(BUILD)/korvale-web.tar.gz | cut -c1-64)"

# What the web tests need beside the page: its tests' node packages, the
# native program and the pseudo-terminal replay and number text probe beside
# it, and the numeric tests and probe of the web build for node. The browser
# tests' driver too when WEB_BROWSER_MODULES is yes (make web-test), or when
# chromium is on PATH. CTest runs the tests (tests/CMakeLists.txt).
WEB_BROWSER_MODULES ?= $(if $(shell command -v chromium 2> /dev/null),yes,no)
web-test-build: web web-npm-dev $(if $(filter yes,$(WEB_BROWSER_MODULES)),web-npm-browser)
	@$(call configure,dev,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target korvale
	@cmake --log-level=WARNING -DCMAKE_TARGET_MESSAGES=OFF -S tests/web -B $(BUILD)/web-native \
	  > /dev/null
	@cmake --build $(BUILD)/web-native -j $(JOBS)
	@$(WEB_ENV) cmake -DKORVALE_WEB_TESTS=ON -DCMAKE_TARGET_MESSAGES=OFF $(WEB_BUILD) > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target korvale_web_numeric_tests \
	  korvale_web_number_text_probe

# Every web test: what they need installed and built, then CTest's label web.
web-test:
	@tools/deps.sh web-test
	@$(MAKE) web-test-build WEB_BROWSER_MODULES=yes
	@cd $(BUILD) && ctest -L web --output-on-failure --no-tests=error -j $(JOBS)

# In `make test`, before the suite: what the web tests need, when emscripten
# is there; otherwise CTest skips them.
web-test-build-if-emscripten:
	@if command -v emcc > /dev/null; then $(MAKE) web-test-build; \
	else echo "emscripten is not installed: the web tests are skipped" \
	  "(tools/deps.sh web installs it)"; fi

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
#   make web-test      the node tests and the browser tests (chromium and
#                      firefox-esr)
# `make test` runs the node tests too whenever emscripten is installed.
WEB_PORT ?= 8080
WEB_BUILD = $(BUILD)/wasm
WEB_OUT = $(BUILD)/web
# em++ runs its tools with the node on PATH; Debian's emscripten finds its own
# node modules there only by NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_NODE_TESTS = tests/web/numbers.test.mjs tests/web/streams.test.mjs tests/web/differential.test.mjs
WEB_SESSIONS ?= 200

.PHONY: web web-run web-dist web-test web-node-test web-browser-test web-deps web-npm web-npm-dev \
  web-test-if-emscripten

# Debian's packages first (npm among them when there is none); then the
# page's terminal emulator from the lock file, and the tests' tools besides
# it only for the tests.
web-deps:
	@tools/deps.sh web
web-npm: web-deps
	@[ -f web/node_modules/@xterm/xterm/package.json ] || \
	  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --omit=dev --no-audit --no-fund --loglevel=error)
web-npm-dev: web-deps
	@[ -f web/node_modules/@xterm/headless/package.json ] || \
	  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

web: web-npm
	@$(WEB_ENV) emcmake cmake --log-level=WARNING -DKORVALE_WERROR=ON -S . -B $(WEB_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target korvale_web
	@node web/build-page.mjs $(WEB_BUILD)/web $(WEB_OUT) $(BUILD)/korvale.html

web-run: web-dist
	@node web/serve.mjs $(WEB_OUT) $(WEB_PORT)

# Sorted names, one owner, the commit's time on every file, gzip without a
# name or time of its own.
web-dist: web
	@node web/compress.mjs $(WEB_OUT)
	@epoch=$$(git log -1 --format=%ct 2>/dev/null || echo 0); \
	tar --sort=name --mtime=@$$epoch --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
	  -C $(BUILD) -cf - web korvale.html | gzip -9n > $(BUILD)/korvale-web.tar.gz
	@echo "$(BUILD)/korvale-web.tar.gz: $$(sha256sum < $(BUILD)/korvale-web.tar.gz | cut -c1-64)"

# The native program and the pseudo-terminal replay beside it, the web build
# and its numeric tests for node; then the numeric tests, the golden
# transcripts through the web build's streams, the differential against the
# native program at a terminal, and the model's sessions.
web-node-test: web web-npm-dev
	@tools/deps.sh test
	@$(call configure,dev,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target korvale
	@cmake --log-level=WARNING -S tests/web -B $(BUILD)/web-native > /dev/null
	@cmake --build $(BUILD)/web-native -j $(JOBS)
	@$(WEB_ENV) cmake -DKORVALE_WEB_TESTS=ON $(WEB_BUILD) > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target korvale_web_numeric_tests \
	  korvale_web_number_text_probe
	@node $(WEB_BUILD)/web-tests/korvale_web_numeric_tests.js --gtest_brief=1
	@KORVALE_WASM=$(WEB_BUILD)/web KORVALE_NATIVE=$(BUILD)/korvale \
	  KORVALE_REPLAY=$(BUILD)/web-native/korvale_pty_replay KORVALE_JOBS=$(JOBS) \
	  KORVALE_NATIVE_PROBE=$(BUILD)/web-native/korvale_number_text_probe \
	  KORVALE_WASM_PROBE=$(WEB_BUILD)/web-tests/korvale_web_number_text_probe.js \
	  node --test $(WEB_NODE_TESTS)
	@KORVALE_WASM=$(WEB_BUILD)/web python3 tests/model/differential.py tests/web/korvale-wasm \
	  --sessions $(WEB_SESSIONS) --seed 11 --keep $(BUILD)/web-model-failures

# The page in Debian's chromium and firefox-esr: every test of tests/web
# but the node tests above, a few at a time (each runs its browsers).
WEB_BROWSER_TESTS = $(filter-out $(WEB_NODE_TESTS),$(sort $(wildcard tests/web/*.test.mjs)))
web-browser-test: web web-npm-dev
	@[ -f tests/web/node_modules/puppeteer-core/package.json ] || (cd tests/web && \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
	@KORVALE_WEB=$(WEB_OUT) node --test --test-concurrency=$(JOBS) $(WEB_BROWSER_TESTS)

web-test: web-node-test web-browser-test

# Before the suite of `make test`: the node tests, when emscripten is there.
web-test-if-emscripten:
	@if command -v emcc > /dev/null; then $(MAKE) web-node-test; \
	else echo "emscripten is not installed: the web build's tests are left out" \
	  "(tools/deps.sh web installs it)"; fi
test: web-test-if-emscripten

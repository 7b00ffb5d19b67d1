# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The release: its own tree, optimised, statically linked and stripped.
RELEASE ?= build-release
RELEASE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DQUINDLE_STATIC=ON
DIST ?= $(CURDIR)/dist
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all configure build run web web-screenshot test load-test bench screenshots clean release release-build install uninstall \
        deb deb-web windows windows-test

all: build

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The program alone, with only the compiler tools it needs.
run:
	@bash tools/install-deps.sh run
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) --target quindle-apply
	@# Ctrl-C's 255 is the user's own way out, not a failure for make to report.
	@./$(BUILD)/quindle-apply || [ $$? -eq 255 ]

# The web server from this tree, for trying: http://127.0.0.1:8080/, the applications in ./inbox.
web:
	@bash tools/install-deps.sh web
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) --target quindle-apply
	@mkdir -p inbox
	@web/quindle-apply-web --inbox inbox --program $(BUILD)/quindle-apply

# Everything, tests included.
build:
	@bash tools/install-deps.sh test
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD)

# Then why each skipped test was skipped (as a user: those that need root).
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j 4 -LE load || status=$$?; \
	  bash tests/run_summary.sh $(BUILD); exit $$status

# The heavy tests: many applicants at once, real X terminals, a browser; then the figures they
# measured (the SSH attacks') and why any was skipped.
load-test: build
	@bash tools/install-deps.sh load
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -L load --no-tests=ignore || status=$$?; \
	  bash tests/run_summary.sh $(BUILD); exit $$status

# The terminal output, palette mode's savings, the release's selection animation's CPU beside its
# floor, then the peak memory of a whole run of the release binary (and, to compare, of this
# build's); then the web server's: a whole session's bytes over its socket, its memory with 50
# sessions, its CPU time and echo time with 50 applicants typing beside a plain socket.io
# terminal server's; then an SSH session's memory with 100 open (as root).
bench: build release-build
	@cmake --build $(BUILD) --target terminal_bench palette_bench animation_bench
	@./$(BUILD)/terminal_bench ./$(BUILD)/quindle-apply
	@./$(BUILD)/palette_bench ./$(BUILD)/quindle-apply
	@./$(BUILD)/animation_bench $(RELEASE)/quindle-apply
	@# quindle-inbox's list and export --csv over 10,000 applications, beside cat of the same files.
	@bash bench/inbox_bench.sh ./$(BUILD)/quindle-inbox
	@cmake --build $(RELEASE) --target max_rss
	@bash bench/release_memory.sh $(RELEASE)/quindle-apply $(RELEASE)/max_rss
	@RELEASE_LIMIT=no bash bench/release_memory.sh $(BUILD)/quindle-apply $(RELEASE)/max_rss 3
	@node bench/web_bench.js $(RELEASE)/quindle-apply
	@bash bench/ssh_memory.sh $(RELEASE)/quindle-apply || [ $$? = 77 ]

# docs/screenshots/: the README's pictures, rendered from the program's own screens.
screenshots: build
	@bash tools/screenshots.sh $(BUILD)/screenshot_tool docs/screenshots

# docs/screenshots/web.png: the web page with the menu, as Debian's Chromium shows it, and on a phone
# held upright and sideways (web-phone-portrait.png, web-phone-landscape.png).
web-screenshot: build
	@bash tools/install-deps.sh load
	@node tests/web/screenshot.js $(BUILD)/quindle-apply docs/screenshots/web.png

# The binary that is handed out, packed with its manual page, the release's README, the
# deployment guides and the licence into $(DIST)/quindle-apply-VERSION-linux-x86_64.tar.gz.
release: release-build
	@cmake --build $(RELEASE) --target release_archive

# A tree made before is configured again with its own settings, so a file added is built too.
release-build:
	@bash tools/install-deps.sh release
	@if [ -f $(RELEASE)/CMakeCache.txt ]; then cmake $(RELEASE) >/dev/null; else \
	  cmake -S . -B $(RELEASE) -G Ninja $(RELEASE_FLAGS) -DQUINDLE_DIST_DIR=$(DIST) >/dev/null; fi
	@cmake --build $(RELEASE) --target quindle-apply quindle-inbox

# $(DESTDIR)$(PREFIX)/bin/quindle-apply and share/man/man1/quindle-apply.1, from the release tree,
# bin/quindle-inbox, its manual page and lib/systemd/system/quindle-inbox-watch@.service, and the
# web server beside them: bin/quindle-apply-web and lib/quindle-apply-web/.
install: release-build
	@bash tools/install-deps.sh web
	@cmake --install $(RELEASE) --prefix "$(PREFIX)" --component program
	@bash tools/install-web.sh install "$(PREFIX)" "$(DESTDIR)"

# Tells what it removes, as `make install` tells what it installs.
uninstall:
	@for file in "$(DESTDIR)$(PREFIX)/bin/quindle-apply" \
	  "$(DESTDIR)$(PREFIX)/share/man/man1/quindle-apply.1" "$(DESTDIR)$(PREFIX)/bin/quindle-inbox" \
	  "$(DESTDIR)$(PREFIX)/share/man/man1/quindle-inbox.1" \
	  "$(DESTDIR)$(PREFIX)/lib/systemd/system/quindle-inbox-watch@.service"; do \
	  [ ! -e "$$file" ] || { echo "-- Removing: $$file"; rm -f "$$file"; }; \
	done
	@bash tools/install-web.sh uninstall "$(PREFIX)" "$(DESTDIR)"

# $(DIST)/quindle-apply_VERSION_amd64.deb, built with dpkg-deb: `apt install ./dist/quindle-apply_*.deb`
# installs it.
deb: release-build
	@cmake --build $(RELEASE) --target deb_package

# $(DIST)/quindle-apply-web_VERSION_amd64.deb, the web server's package, which depends on the
# program's: `apt install ./dist/quindle-apply_*.deb ./dist/quindle-apply-web_*.deb`.
deb-web: release-build
	@bash tools/install-deps.sh web
	@cmake --build $(RELEASE) --target web_deb_package

# The Windows program, cross-built with mingw-w64: build-windows/quindle-apply.exe, and its tests,
# run under wine.
windows:
	@bash tools/install-deps.sh windows
	@cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain/mingw-w64.cmake \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-windows

windows-test:
	@bash tools/install-deps.sh windows-test
	@$(MAKE) --no-print-directory windows
	@ctest --test-dir build-windows --output-on-failure -j 4

clean:
	rm -rf $(BUILD) $(RELEASE) build-asan build-release-gcc build-clang build-fuzz build-windows dist

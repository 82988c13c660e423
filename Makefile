# Two entry points: `make play` and `make test`. Both install missing Debian packages first.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test deps build-release build-debug bench tune-levels level-curve levels sounds font format clean package \
	build-fuzz fuzz fuzz-replay \
	web web-test web-serve

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

play: build-release
	./build/release/quadrille $(ARGS)

test: build-debug
	ctest --preset debug -j $(JOBS)

# The fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan; fuzz/README.md): `make fuzz` runs
# each for FUZZ_SECONDS, JOBS at a time; `make fuzz-replay` runs every corpus through them once;
# FUZZ_TARGETS names some of them.
FUZZ_SECONDS ?= 300
FUZZ_TARGETS ?=
build-fuzz:
	@bash scripts/install-deps.sh --fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	FUZZ_TARGETS='$(FUZZ_TARGETS)' bash fuzz/fuzz.sh run $(FUZZ_SECONDS) $(JOBS)

fuzz-replay: build-fuzz
	FUZZ_TARGETS='$(FUZZ_TARGETS)' bash fuzz/fuzz.sh replay

# The benchmarks the table reads (BENCH_FILTER=. runs them all), the windowed figures under Xvfb
# when it is installed (else the table shows the last ones written), then one table with the goals.
BENCH_FILTER ?= BM_BusyLevelFrame|BM_RenderFrameSoftware1080|BM_PreCheckKill|BM_PreCheckShapeMatch|BM_LoadMapFiles|BM_BotLevels
bench: build-release
	@mkdir -p build/bench
	./build/release/bench/quadrille_bench --benchmark_filter='$(BENCH_FILTER)' \
		--benchmark_out=build/bench/benchmarks.json --benchmark_out_format=json
	@if command -v Xvfb >/dev/null; then python3 tools/bench-window.py --xvfb; \
	else echo "no Xvfb: the windowed figures are the last ones written, if any"; fi
	@python3 tools/bench-table.py

# The bot over every level, 20 runs for each player model and revival policy: build/tune/levels.csv,
# curve.txt (the table per ten levels) and levels.png.
tune-levels: build-release
	bash tools/tune-levels.sh

# The bounds every shipped level keeps (tools/levels/curve.py); CI runs it on the release build.
level-curve: build-release
	python3 tools/levels/curve.py check build/release/quadrille --jobs $(JOBS)

# Compiles tools/levels/ (levels, tutorial maps, shapes) into assets/, then the tables into Config.
levels: deps
	python3 tools/levels/build-levels.py
	cmake --preset debug >/dev/null
	cmake --build --preset debug --target export-config

# Rebuilds every clip in assets/Sounds/ from sox alone; the same sox gives the same files.
sounds: deps
	python3 tools/sounds/make-sounds.py

# Recuts assets/Fonts from the language table; fontTools is Debian's, so Debian's python3 runs it.
font: deps
	/usr/bin/python3 tools/cut-font.py

# The browser build in build/web/ (docs/web.md): the libraries from Debian's source packages into
# a prefix cached outside the checkout (scripts/build-web-libs.sh), then the game with emscripten.
web:
	@bash scripts/install-deps.sh --web
	prefix="$$(JOBS=$(JOBS) bash scripts/build-web-libs.sh)" && \
		cmake --preset web -DQUADRILLE_WEB_PREFIX="$$prefix" >/dev/null
	cmake --build --preset web -j $(JOBS)

# The page played in headless chromium as a phone (tests/web/); screenshots in build/web-test/.
web-test: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node --test tests/web/

# build/web/ on http://localhost:$(PORT)/ for a person to try it.
PORT ?= 8080
web-serve: web
	node tests/web/serve.mjs build/web $(PORT)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The Debian package, lintian-checked, into build/ (DEB_BUILD_OPTIONS=nocheck skips its tests).
package:
	@bash scripts/install-deps.sh --package
	JOBS=$(JOBS) bash scripts/build-package.sh

clean:
	rm -rf build

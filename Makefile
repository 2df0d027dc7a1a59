# Set-up and everyday commands over CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
WINBUILD ?= build-windows

TABLES ?= tables
TABLES5 ?= tables5
TABLE_THREADS ?= $(JOBS)
TABLE_MEMORY ?= 8

.PHONY: all build run test tables tables5 sanitize-test tsan-test clean bench-perft bench-eval bench-search bench-time bench-threads bench-match \
	windows windows-test bench-time-windows web web-serve web-test bench-web format format-check

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Build and start the engine (it speaks xboard or UCI on standard input).
run: build
	./$(BUILD)/tarn

# Build and run every test.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests under the address and undefined-behaviour sanitizers.
sanitize-test:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The tests that start threads (the strong style's helpers, the shared
# table, searches at up to 8 threads through the engine binary, the endgame
# tables' solver) under the
# thread sanitizer; a race it reports fails them. The option tests are left
# out: they search with no helper, and their 256 records of 5 MB are slow to
# clear under the sanitizer. Four at a time, so that the slowed searches stay
# within the tests' waits on a busy machine.
tsan-test:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS) --target tarn tarn-tool threads_tests threads_uci_tests tables_tests \
		tables_uci_tests
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
		ctest --test-dir build-tsan -L threads -E '^ThreadsOption\.' --output-on-failure -j 4

# The endgame tables of 3 and 4 men in $(TABLES) (35 tables, 55 MB, three to
# six minutes on 4 threads); a stopped run resumes with the tables missing.
tables: build
	./$(BUILD)/tarn-tool tables gen --out $(TABLES) --men 4 --threads $(TABLE_THREADS)

# The whole set of 3 to 5 men in $(TABLES5) (145 tables: the 35 above and
# 110 of five men; many hours, see docs/tables.md), under nice. A stopped run
# resumes with the tables missing; a table that would need more than
# $(TABLE_MEMORY) GB is skipped and named, as are those that need it.
tables5: build
	nice -n 10 ./$(BUILD)/tarn-tool tables gen --out $(TABLES5) --men 5 --threads $(TABLE_THREADS) \
		--max-memory $(TABLE_MEMORY)

# The C++ sources in the project's clang-format style (.clang-format):
# format rewrites them, format-check lists what differs and fails.
FORMAT_FILES = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
	'tests/*.cpp' 'tests/*.h')
format:
	clang-format -i $(FORMAT_FILES)
format-check:
	clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) build-asan build-tsan $(WINBUILD) build-web build-web-mt dist

# Windows: tarn.exe and tarn-tool.exe cross-built with MinGW-w64, statically
# linked; dist/ gets tarn.exe and its usage notes (with Windows line ends).
windows:
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS) --target tarn tarn-tool
	mkdir -p dist
	cp $(WINBUILD)/tarn.exe dist/
	sed 's/$$/\r/' docs/windows-usage.txt > dist/README.txt

# The Windows build under Wine: its own tests, the Linux build's end-to-end
# tests driving tarn.exe, and the bench signature.
windows-test: build windows
	cmake --build $(WINBUILD) -j $(JOBS)
	scripts/windows-test.sh $(BUILD) $(WINBUILD)

# Benchmarks: each prints its figures.
bench-perft: build
	scripts/bench-perft.sh $(BUILD)
bench-eval: build
	scripts/bench-eval.sh $(BUILD)
bench-search: build
	scripts/bench-search.sh $(BUILD)
bench-time: build
	scripts/bench-time.sh $(BUILD)
bench-threads: build
	scripts/bench-threads.sh $(BUILD)
bench-time-windows: windows
	WINEDEBUG=-all python3 scripts/bench_time.py wine $(WINBUILD)/tarn.exe
bench-match: build
	scripts/bench-match.sh $(BUILD)

# The browser: the WebAssembly engine and the page in dist/web (copy the
# folder to any static host), served on 127.0.0.1 with the cross-origin
# isolation headers, and its tests (node and headless Chromium).
WEBPORT ?= 8417
web:
	JOBS=$(JOBS) scripts/web-build.sh dist/web
web-serve: web
	node web/tests/serve.mjs dist/web $(WEBPORT)
web-test: build web
	JOBS=$(JOBS) scripts/web-test.sh $(BUILD) dist/web
bench-web: build web
	node web/tests/bench.mjs $(BUILD) dist/web

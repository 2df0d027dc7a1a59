# Set-up and everyday commands over CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test sanitize-test clean bench-perft bench-eval bench-search bench-time bench-match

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

clean:
	rm -rf $(BUILD) build-asan

# Benchmarks: each prints its figures.
bench-perft: build
	scripts/bench-perft.sh $(BUILD)
bench-eval: build
	scripts/bench-eval.sh $(BUILD)
bench-search: build
	scripts/bench-search.sh $(BUILD)
bench-time: build
	scripts/bench-time.sh $(BUILD)
bench-match: build
	scripts/bench-match.sh $(BUILD)

# Every entry point does its own set-up: on a fresh Debian 12 machine
# `make run` and `make test` install what they need first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
CONFIGURE := cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
BENCHES := $(basename $(notdir $(wildcard bench/*_bench.cpp)))

.PHONY: run test bench clean setup

setup:
	@scripts/setup

run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so run 'make demo' to see Slantpad on a virtual one."; \
	  exit 1; \
	fi
	@scripts/setup
	$(CONFIGURE) -S . -B $(BUILD)
	cmake --build $(BUILD) --target slantpad -j $(JOBS)
	$(BUILD)/src/slantpad

# The sanitizer run covers the unit tests; the plain build then runs every
# test, checks and end-to-end included, and prints the final summary.
test:
	@scripts/setup
	$(CONFIGURE) -S . -B $(ASAN_BUILD) -DSLANTPAD_TESTS=ON -DSLANTPAD_SANITIZE=ON -DSLANTPAD_E2E=OFF -DSLANTPAD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)
	$(CONFIGURE) -S . -B $(BUILD) -DSLANTPAD_TESTS=ON -DSLANTPAD_SANITIZE=OFF -DSLANTPAD_E2E=ON -DSLANTPAD_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	@scripts/setup
	$(CONFIGURE) -S . -B $(BUILD) -DSLANTPAD_BENCH=ON -DSLANTPAD_SANITIZE=OFF
	cmake --build $(BUILD) --target $(BENCHES) -j $(JOBS)
	@set -e; for b in $(BENCHES); do echo "== $$b"; $(BUILD)/bench/$$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Every entry point does its own set-up: on a fresh Debian 12 machine
# `make run` and `make test` install what they need first (run and package:
# building and running; test, bench, fuzz: the test tools too).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
# Each build folder is configured by its preset in CMakePresets.json.
CONFIGURE := cmake --preset
# `make run` installs only what building and running need; build/ keeps its
# tests when their tools are there (after `make test`), and goes without them
# otherwise.
NO_TESTS_UNLESS_INSTALLED = $(shell scripts/setup --check test || echo -DSLANTPAD_TESTS=OFF)
BENCHES := $(basename $(notdir $(wildcard bench/*_bench.cpp)))

.PHONY: run test bench clean setup fuzz demo perf

setup:
	@scripts/setup

run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so run 'make demo' to see Slantpad on a virtual one."; \
	  exit 1; \
	fi
	@scripts/setup build run
	$(CONFIGURE) normal -B $(BUILD) $(NO_TESTS_UNLESS_INSTALLED)
	cmake --build $(BUILD) --target slantpad -j $(JOBS)
	$(BUILD)/src/slantpad

# Slantpad at work on a virtual display; `make demo OUTPUT=shot.png` names the picture.
demo:
	@scripts/demo $(OUTPUT)

# The sanitizer run covers the unit tests; the plain build then runs every
# test, checks and end-to-end included, and prints the final summary.
test:
	@scripts/setup
	$(CONFIGURE) sanitizers -B $(ASAN_BUILD)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)
	$(CONFIGURE) normal -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	@scripts/setup
	$(CONFIGURE) bench -B $(BUILD)
	cmake --build $(BUILD) --target $(BENCHES) -j $(JOBS)
	@set -e; for b in $(BENCHES); do echo "== $$b"; $(BUILD)/bench/$$b; done

# The editor's libFuzzer target, built with clang, run for FUZZ_SECONDS on
# FUZZ_JOBS processes; new inputs collect in build-fuzz/corpus. Without the
# sanitizers a worker runs about three times as many inputs (FUZZ_SANITIZE=ON
# builds them in; build-asan's editor_fuzz_replay replays any input under them).
# Scripts of up to 256 bytes (up to a hundred operations) reach every editing
# state; a run's cost grows with its length.
# Leaks are not looked for: the toolkit keeps caches for the whole process, so
# nearly every input ends with more allocations than frees, and libFuzzer would
# run each such input a second time to look for a leak. Each worker's log ends
# with its statistics (stat::number_of_executed_units).
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_ARGS ?=
FUZZ_SANITIZE ?= OFF
fuzz:
	@scripts/setup
	$(CONFIGURE) fuzz -B $(FUZZ_BUILD) -DSLANTPAD_SANITIZE=$(FUZZ_SANITIZE)
	cmake --build $(FUZZ_BUILD) --target editor_fuzz -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	cd $(FUZZ_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64 tests/fuzz/editor_fuzz \
	  -max_total_time=$(FUZZ_SECONDS) -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) -max_len=256 -timeout=20 -detect_leaks=0 \
	  -print_final_stats=1 -artifact_prefix=artifacts/ $(FUZZ_ARGS) corpus ../tests/fuzz/corpus

# Slantpad against a plain Qt main window and a Qt text editor under one Xvfb:
# first frame, memory, idle CPU and keystroke cost, then window resizing,
# exposing, scrolling and print preview, as medians and ratios.
# PERF_ROWS=window (or keys, start, resize,scroll...) measures only those.
perf:
	@scripts/perf $(BUILD) $(if $(PERF_ROWS),--rows $(PERF_ROWS))

# A Debian package of the program for /usr, built in build-package/.
.PHONY: package
package:
	@scripts/setup build run
	cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -S . -B build-package \
	  -DSLANTPAD_TESTS=OFF -DSLANTPAD_SANITIZE=OFF -DSLANTPAD_BENCH=OFF -DSLANTPAD_FUZZ=OFF
	cmake --build build-package --target package -j $(JOBS)
	@ls -1 "$$PWD"/build-package/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

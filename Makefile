# The two commands a newcomer needs: `make test` and `make run`. Both install what they need first.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: deps configure build test unit-sanitize clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD)

# Everything: the whole suite, then the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$(JOBS)
	@$(MAKE) --no-print-directory unit-sanitize
	@$(MAKE) --no-print-directory fuzz

unit-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXLORA_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) --target unit_tests
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -L unit -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Builds and runs the benchmarks on the full-size synthetic bank and prints their table (bench/README.md).
.PHONY: bench
bench: configure
	@cmake --build $(BUILD) --target run_bench

# Builds the program and opens it beside its sample question bank. The window needs a display; on a machine
# without one: xvfb-run -a make run
.PHONY: run
run: configure
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to open the window on; try: xvfb-run -a make run" >&2; exit 1; fi
	@cmake --build $(BUILD) --target vexlora $$(test -f data/sample_bank.sql && echo sample_bank)
	@cd $(BUILD) && ./vexlora

# Fuzzes the command handler and the asset server's request paths for FUZZ_SECONDS each (clang build of
# its own in FUZZ_BUILD); a crash, leak or failed check fails the run and leaves its input there.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
.PHONY: fuzz
fuzz: deps
	@CC=clang-16 CXX=clang++-16 cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja >/dev/null
	@cmake --build $(FUZZ_BUILD) -- -j4 >$(FUZZ_BUILD)/build.log 2>&1 || { tail -40 $(FUZZ_BUILD)/build.log; exit 1; }
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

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

unit-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXLORA_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) --target unit_tests
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -L unit -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# The two commands a newcomer needs: `make test` and `make run`. Both install what they need first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: deps configure build test run clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$$(nproc)

clean:
	rm -rf $(BUILD)

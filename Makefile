# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test bench clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

run: build
	@./$(BUILD)/quindle-apply

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j 4

bench: build
	@cmake --build $(BUILD) --target terminal_bench
	@./$(BUILD)/terminal_bench ./$(BUILD)/quindle-apply

clean:
	rm -rf $(BUILD) build-asan build-fuzz

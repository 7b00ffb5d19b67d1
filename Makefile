# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all configure build run test bench clean

all: build

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The program alone, with only the compiler tools it needs.
run:
	@bash tools/install-deps.sh run
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) --target quindle-apply
	@./$(BUILD)/quindle-apply

# Everything, tests included.
build:
	@bash tools/install-deps.sh test
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j 4

bench: build
	@cmake --build $(BUILD) --target terminal_bench
	@./$(BUILD)/terminal_bench ./$(BUILD)/quindle-apply

clean:
	rm -rf $(BUILD) build-asan build-fuzz

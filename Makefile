# Zelvora: `make run` starts the program, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zelvora

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

# Fuzz targets (clang, libFuzzer, ASan, UBSan), each run for FUZZ_SECONDS;
# not part of `make test`.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@bash fuzz/run-fuzz.sh $(CURDIR)/build-fuzz

clean:
	rm -rf $(BUILD_DIR)

# Zelvora: `make run` starts the program, `make test` runs every test.
# `make run` installs and builds only what the program needs; `make test`
# adds the test tools and builds everything, tests and benchmarks included.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

.PHONY: deps deps-run build build-run run test bench fuzz clean

deps-run:
	@bash scripts/install-deps.sh run

deps:
	@bash scripts/install-deps.sh test

build-run: deps-run
	@$(CONFIGURE)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zelvora

build: deps
	@$(CONFIGURE)
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build-run
	./$(BUILD_DIR)/zelvora

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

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

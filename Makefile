# make run   - install what is missing, build, and start the demo
# make test  - install what is missing, build, and run every test
# make build - configure and build only
# make bench - build in Release and run the benchmarks (bench/README.md)

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps build
	scripts/demo $(BUILD_DIR)

test: deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Release at -O2: GCC 12 at -O3 warns falsely (-Wrestrict) in std::string code.
BENCH_DIR ?= build-bench
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	$(BENCH_DIR)/bench/naltep_bench --build $(BENCH_DIR) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)

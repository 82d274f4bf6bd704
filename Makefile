# make run   - install what is missing, build, and start the demo
# make test  - install what is missing, build, and run every test; then the
#              same tests built with the sanitizers
# make sanitize - build with AddressSanitizer and UBSan and run every test
# make build - configure and build only
# make bench - build in Release and run the benchmarks (bench/README.md)

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test sanitize bench clean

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
	$(MAKE) sanitize

# Any sanitizer report ends the program that made it, and so fails its test.
# Leaks of the third-party libraries in tests/lsan-suppressions.txt are not
# reported. A real shortage of memory comes back as a null pointer, as it
# does without the sanitizer.
SANITIZE_DIR ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNALTEP_SANITIZE=ON
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Release at -O2: GCC 12 at -O3 warns falsely (-Wrestrict) in std::string code.
BENCH_DIR ?= build-bench
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	$(BENCH_DIR)/bench/naltep_bench --build $(BENCH_DIR) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)

# make run   - install what is missing, build, and start the demo
# make test  - install what is missing, build, and run every phase in turn:
#              the linters, the tests, the demo's unattended walk (make run
#              without a display), the same tests built with the sanitizers,
#              the fuzz targets for half a minute each, the Windows build, its
#              tests under Wine and the shipped 32-bit programs
#              (scripts/test-all: the last lines name what failed)
# make sanitize - build with AddressSanitizer and UBSan and run every test
# make fuzz  - build the fuzz targets, run each for FUZZ_TIME seconds and grow
#              their corpus in fuzz/corpus/
# make build - configure and build only
# make bench - build the benchmarks in Release and run the Linux ones
#              (bench/run, bench/README.md); make build builds none
# make bench-windows - the engine against its floor, setup.exe's start-up and
#              the chooser's fill, under Wine (bench/README.md)
# make lint  - clang-format and clang-tidy over the sources (scripts/lint)
# make windows - build for 32-bit Windows into build-win32/ (setup.exe, naltep.exe)
# make test-windows - build the Windows tests and run them under Wine

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build lint run test sanitize sanitize-build sanitize-test fuzz bench \
  bench-windows windows test-windows clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# clang-tidy reads the build's compile database and its generated headers.
lint: build
	scripts/lint $(BUILD_DIR) $(JOBS)

run: deps build
	scripts/demo $(BUILD_DIR)

test: deps
	JOBS=$(JOBS) FUZZ_TEST_TIME=$(FUZZ_TEST_TIME) scripts/test-all

# Any sanitizer report ends the program that made it, and so fails its test.
# Leaks of the third-party libraries in tests/lsan-suppressions.txt are not
# reported. A real shortage of memory comes back as a null pointer, as it
# does without the sanitizer.
SANITIZE_DIR ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	$(MAKE) sanitize-build
	$(MAKE) sanitize-test

sanitize-build:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNALTEP_SANITIZE=ON
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize-test:
	rm -f $(SANITIZE_DIR)/Testing/Temporary/LastTestsFailed.log
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The fuzz targets (fuzz/README.md), built with clang. fuzz/run replays the
# inputs kept in fuzz/corpus/ and fuzz/regressions/, then fuzzes each target
# for FUZZ_TIME seconds from them and the seeds that fuzz/make-seeds packs; an
# input that fails is kept in fuzz/regressions/. make fuzz then merges what
# it found into fuzz/corpus/ (FUZZ_GROW=1); make test does not. FUZZ_SEED 0
# lets libFuzzer choose a new seed each run; make test gives a fixed one.
FUZZ_DIR ?= build-fuzz
FUZZ_TARGETS ?= install_fuzzer naltep_fuzzer image_fuzzer
FUZZ_TIME ?= 300
FUZZ_TEST_TIME ?= 30
FUZZ_SEED ?= 0
FUZZ_GROW ?= 1
FUZZ_ARGS ?=
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++ \
	  -DNALTEP_FUZZ=ON
	$(SANITIZER_ENV) cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS) naltep
	rm -rf $(FUZZ_DIR)/seeds
	$(SANITIZER_ENV) fuzz/make-seeds $(FUZZ_DIR)/naltep $(FUZZ_DIR)/seeds
	status=0; for target in $(FUZZ_TARGETS); do \
	  $(SANITIZER_ENV) fuzz/run $(if $(filter 1,$(FUZZ_GROW)),--grow) $(FUZZ_DIR) $$target \
	    $(FUZZ_TIME) $(FUZZ_SEED) $(FUZZ_ARGS) || status=1; \
	done; exit $$status

# The benchmarks are built only here, in their own Release build (the
# option NALTEP_BENCH, without the tests), and run by bench/run, the one
# driver (bench/README.md). Release at -O2: GCC 12 at -O3 warns falsely
# (-Wrestrict) in std::string code. BENCH_ARGS go to the install benchmark
# (naltep_bench), FILL_ROUNDS to the chooser's fill.
BENCH_DIR ?= build-bench
BENCH_CONFIG = -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DNALTEP_BENCH=ON -DBUILD_TESTING=OFF
bench: deps
	cmake -S . -B $(BENCH_DIR) $(BENCH_CONFIG)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	BENCH_DIR=$(BENCH_DIR) BENCH_ARGS="$(BENCH_ARGS)" FILL_ROUNDS=$(FILL_ROUNDS) bench/run linux

# Under Wine: the x86-64 build of the Windows programs, which a kernel
# without 32-bit support runs (wine64); the packages come from the Linux
# bench build. WINE_BENCH_ARGS: SIZES ROUNDS PAUSE (bench/wine_bench.sh),
# WINE_STARTUP_ARGS: ROUNDS PAUSE (bench/wine_startup.sh), FILL_ROUNDS: the
# rounds of the chooser's fill (bench/fill_bench.sh). For the PE32
# programs: WIN_BENCH_DIR=build-bench-win32 WIN_BENCH_TOOLCHAIN=cmake/mingw-w64-i686.cmake,
# run through scripts/wine32. Their own build folders, so that the test
# builds (build-win32, build-win64) build no benchmark.
WIN_BENCH_DIR ?= build-bench-win64
WIN_BENCH_TOOLCHAIN ?= cmake/mingw-w64-x86_64.cmake
bench-windows: deps
	cmake -S . -B $(WIN_BENCH_DIR) -DCMAKE_TOOLCHAIN_FILE=$(WIN_BENCH_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNALTEP_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(WIN_BENCH_DIR) -j $(JOBS) --target bench_programs_win32
	cmake -S . -B $(BENCH_DIR) $(BENCH_CONFIG)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_package bench_fill bench_paint_watch
	BENCH_DIR=$(BENCH_DIR) WIN_BENCH_DIR=$(WIN_BENCH_DIR) WINE_BENCH_ARGS="$(WINE_BENCH_ARGS)" \
	  WINE_STARTUP_ARGS="$(WINE_STARTUP_ARGS)" FILL_ROUNDS=$(FILL_ROUNDS) bench/run windows

# The Windows build (cmake/mingw-w64-i686.cmake): everything linked
# statically, so that each program needs only Windows' own DLLs.
WIN_DIR ?= build-win32
windows: deps
	cmake -S . -B $(WIN_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(WIN_DIR) -j $(JOBS)

test-windows: windows
	scripts/wine-tests $(BUILD_TYPE) $(JOBS)

# Every build folder, the Windows test build (build-win64, scripts/wine-tests)
# and the Windows benchmark builds included.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(WIN_DIR) build-win64 \
	  build-bench-win64 build-bench-win32

# The two commands: `make run` starts the product, `make test` builds and runs every test.
# `make test-asan` runs the suite under AddressSanitizer and UBSan (CI does), `make test-release` in Release.
# `make fuzz` builds the fuzz targets with clang and runs each for FUZZ_SECONDS (four at a time).
BUILD_DEBUG   ?= build/debug
BUILD_RELEASE ?= build/release
BUILD_ASAN    ?= build/asan
BUILD_FUZZ    ?= build/fuzz
FUZZ_SECONDS  ?= 600
FUZZ_JOBS     ?= 4
JOBS          ?= $(shell nproc)

.PHONY: run test test-asan test-release deps build-product build-debug build-release build-asan build-fuzz fuzz bench clean

deps:
	@scripts/install-deps

# Only what the product needs (the programs, their libraries, the seeder and the bundled default).
build-product: deps
	@cmake --preset release -B $(BUILD_RELEASE) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target product

build-release: deps
	@cmake --preset release -B $(BUILD_RELEASE) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-debug: deps
	@cmake --preset debug -B $(BUILD_DEBUG) >/dev/null
	@cmake --build $(BUILD_DEBUG) -j $(JOBS)

run: build-product
	@scripts/run-product $(BUILD_RELEASE)

test: build-debug
	@scripts/run-tests $(BUILD_DEBUG) -j $(JOBS)

build-asan: deps
	@cmake --preset asan -B $(BUILD_ASAN) -DLUMAVEIL_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)

# Memory errors and undefined behaviour fail a test; leaks that libraries (mpv, fontconfig, x265) leave at
# exit are not reported, and .ci/ubsan.supp lists the findings in Qt's and QCoro's headers.
test-asan: build-asan
	@ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/.ci/ubsan.supp \
		scripts/run-tests $(BUILD_ASAN) -j $(JOBS)

test-release: build-release
	@scripts/run-tests $(BUILD_RELEASE) -j $(JOBS)

build-fuzz: deps
	@cmake --preset fuzz -B $(BUILD_FUZZ) >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers

fuzz: build-fuzz
	@fuzz/run $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: build-release
	@scripts/run-bench $(BUILD_RELEASE)

clean:
	rm -rf build

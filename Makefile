# The two commands: `make run` starts the product, `make test` builds and runs every test.
BUILD_DEBUG   ?= build/debug
BUILD_RELEASE ?= build/release
JOBS          ?= $(shell nproc)

.PHONY: run test deps build-debug build-release bench clean

deps:
	@scripts/install-deps

build-release: deps
	@cmake --preset release -B $(BUILD_RELEASE) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-debug: deps
	@cmake --preset debug -B $(BUILD_DEBUG) >/dev/null
	@cmake --build $(BUILD_DEBUG) -j $(JOBS)

run: build-release
	@scripts/run-product $(BUILD_RELEASE)

test: build-debug
	@scripts/run-tests $(BUILD_DEBUG) -j $(JOBS)

bench: build-release
	@scripts/run-bench $(BUILD_RELEASE)

clean:
	rm -rf build

# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-sanitize test-fuzz package clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD_DIR)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The library tests again under AddressSanitizer with UndefinedBehaviorSanitizer, and the
# threaded engine tests and the file index (its writer thread) under ThreadSanitizer, each in a
# build folder of its own.
SANITIZE_TESTS ?= catalogues_tests documents_tests engine_tests scheduling_tests
test-sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERRISK_SANITIZE=address,undefined >/dev/null
	@cmake --build build-asan -j $(JOBS) --target $(SANITIZE_TESTS)
	@for t in $(SANITIZE_TESTS); do echo "== $$t (address, undefined)"; \
	    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/$$t --gtest_brief=1 || exit 1; done
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERRISK_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target engine_tests index_tests
	@for t in engine_tests index_tests; do echo "== $$t (thread)"; \
	    TSAN_OPTIONS=halt_on_error=1 build-tsan/$$t --gtest_brief=1 || exit 1; done

# Every fuzz target for FUZZ_SECONDS from its seed corpus in fuzz/corpus.
FUZZ_SECONDS ?= 30
test-fuzz: deps
	@fuzz/run.sh $(FUZZ_SECONDS) $(CURDIR)/build-fuzz

# Debian packages ferrisk-cli and ferrisk of the build in BUILD_DIR, written to
# BUILD_DIR/packages: the build is brought up to date, then cpack puts the packages together.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz build-pkg build-cli-only

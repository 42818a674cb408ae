# A new user types `make run` or `make test`; everything else is CMake.
JOBS ?= $(shell nproc)

.PHONY: run build test memcheck bench fuzz lint format clean

run: build
	./build/release/src/Nodrell

build:
	scripts/install-deps.sh build
	cmake --preset release
	cmake --build --preset release -j$(JOBS) --target Nodrell

test:
	scripts/install-deps.sh build test
	cmake --preset asan
	cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)
	$(MAKE) memcheck

# The run-time and logic tests once more, unsanitized, under valgrind's memcheck.
memcheck:
	scripts/install-deps.sh build test
	cmake -S . -B build/memcheck -DCMAKE_BUILD_TYPE=Debug -DNODRELL_TESTS=ON -DNODRELL_GUI=OFF
	cmake --build build/memcheck -j$(JOBS) --target nodrell_rtl_tests nodrell_logic_tests
	for t in nodrell_rtl_tests nodrell_logic_tests; do \
		NODRELL_TEST_DATA=$(CURDIR)/tests/data valgrind -q --error-exitcode=1 --leak-check=full \
			--suppressions=tests/reliability_memcheck.supp build/memcheck/tests/$$t --gtest_brief=1 || exit 1; \
	done

bench:
	scripts/install-deps.sh build bench
	cmake --preset release -DNODRELL_BENCH=ON
	cmake --build --preset release -j$(JOBS)
	bench/run.sh build/release

fuzz:
	scripts/install-deps.sh build fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)
	fuzz/run.sh build/fuzz $${FUZZ_SECONDS:-60}

# Fails on clang-format drift anywhere and on clang-tidy findings in src/ (.clang-tidy names the checks).
lint:
	scripts/install-deps.sh build lint
	scripts/lint.sh $(JOBS)

format:
	scripts/install-deps.sh lint
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

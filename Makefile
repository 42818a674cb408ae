# A new user types `make run` or `make test`; everything else is CMake.
JOBS ?= $(shell nproc)

.PHONY: run build test bench fuzz format clean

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

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

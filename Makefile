# Convenience entry points; the build itself is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra CMake settings for every build below; CI passes -DZOR_WERROR=ON.
CMAKE_ARGS ?=

.PHONY: setup build run test release clang debian-flags sanitize fuzz bench format \
	format-check clean

setup:
	./scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Stages the package (programs, help, documentation, samples) and starts zor inside it.
run: build
	cmake --build $(BUILD) --target stage
	cd $(BUILD)/stage && exec ./zor

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests of an optimised build as a release is made.
release: setup
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-release -j $(JOBS)
	ctest --test-dir build-release --output-on-failure -j $(JOBS)

# The tests built with clang, which reads some code more strictly than GCC.
clang: setup
	CXX=clang++ cmake -S . -B build-clang -G Ninja -DZOR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

# The tests built as a Debian package is: with dpkg-buildflags (hardening, fortified C
# library) and no build type of CMake's own.
debian-flags: setup
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DZOR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-deb -j $(JOBS)
	ctest --test-dir build-deb --output-on-failure -j $(JOBS)

sanitize: setup
	cmake -S . -B build-asan -G Ninja -DZOR_SANITIZE=ON -DZOR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
	  $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
fuzz: setup
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS)
	./scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) build-release build-clang build-deb build-asan build-fuzz

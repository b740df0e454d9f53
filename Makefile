# Convenience entry points; the build itself is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra CMake settings for every build below; CI passes -DZOR_WERROR=ON.
CMAKE_ARGS ?=

.PHONY: setup build run test install dist release clang debian-flags deb sanitize fuzz bench \
	format format-check clean

# Installs the Debian packages that are missing. Only run, test and setup itself call it, so
# that a rebuild never asks for root.
setup:
	./scripts/setup.sh

build:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Stages the package (programs, help, documentation, samples) and starts zor inside it.
run: setup
	$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --target stage
	cd $(BUILD)/stage && exec ./zor

test: setup
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The programs in PREFIX/bin, their files in PREFIX/share/zor, the manual pages in
# PREFIX/share/man (DESTDIR, when set, is put before it all).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The package directory as build/zor-VERSION.tar.gz, for zor-install.
dist: build
	cmake --build $(BUILD) --target dist

# The tests of an optimised build as a release is made.
release:
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-release -j $(JOBS)
	ctest --test-dir build-release --output-on-failure -j $(JOBS)

# The tests built with clang, which reads some code more strictly than GCC, and the sources
# checked by clang-tidy as they are compiled (.clang-tidy; a finding stops the build).
clang:
	CXX=clang++ cmake -S . -B build-clang -G Ninja -DZOR_BENCH=OFF -DZOR_CLANG_TIDY=ON $(CMAKE_ARGS)
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

# The tests built as a Debian package is: with dpkg-buildflags (hardening, fortified C
# library) and no build type of CMake's own.
debian-flags:
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DZOR_BENCH=OFF -DZOR_TESTS=ON $(CMAKE_ARGS)
	cmake --build build-deb -j $(JOBS)
	ctest --test-dir build-deb --output-on-failure -j $(JOBS)

# The Debian package from that build (build-deb/zor_VERSION_ARCH.deb), checked by lintian and
# tried in a scratch root.
deb: debian-flags
	./scripts/check-package.sh build-deb

sanitize:
	cmake -S . -B build-asan -G Ninja -DZOR_SANITIZE=ON -DZOR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
	  $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
fuzz:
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

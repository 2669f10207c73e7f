# Two entry points: `make demo` runs the program on a copy of the demo directory;
# `make test` installs what is missing, builds and runs every test, plain and sanitized,
# and checks the Debian package. `make check` is the quick loop: the plain build and
# its unit tests.
JOBS ?= $(shell nproc)

# The Debian packages each kind of work needs: the program itself, its package, and
# the test bench (the tests, the benchmarks, the fuzzers, the terminals and tools the
# end-to-end tests drive, the package checks).
BUILD_PACKAGES := cmake g++ make pkg-config libasound2-dev
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file
TEST_PACKAGES := $(PACKAGE_PACKAGES) \
                 libgtest-dev libbenchmark-dev libvterm-dev \
                 clang libclang-rt-14-dev \
                 tmux ncurses-term minicom \
                 xvfb xterm stterm xdotool imagemagick fonts-dejavu-core \
                 binutils lintian mandoc locales screen

# Installs the packages of $(1) that are missing: as root, through sudo where it is
# there, or else stops with the command to run as root. Nothing missing, nothing run.
define install-missing
@missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  if [ "$$(id -u)" -eq 0 ]; then sudo=""; \
  elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; \
  else echo "dialshift: missing Debian packages:$$missing; as root, run: apt-get update && apt-get install -y$$missing"; exit 1; fi; \
  echo "installing:$$missing"; \
  $$sudo apt-get update -qq && $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
fi
endef

.PHONY: demo test check deps deps-build deps-package build build-asan build-clang release release-check \
        unit unprivileged asan layers bench package package-check fuzz fuzz-long skipped clean

deps:
	$(call install-missing,$(TEST_PACKAGES))

deps-build:
	$(call install-missing,$(BUILD_PACKAGES))

deps-package:
	$(call install-missing,$(PACKAGE_PACKAGES))

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIALSHIFT_TESTS=ON -DDIALSHIFT_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDIALSHIFT_SANITIZE=ON -DDIALSHIFT_TESTS=ON \
	  -DDIALSHIFT_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)

# Everything built once more with clang, where any warning fails: clang also warns
# when a result marked [[nodiscard]] is dropped through a virtual call.
build-clang: deps
	CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DDIALSHIFT_TESTS=ON \
	  -DDIALSHIFT_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror >/dev/null
	cmake --build build-clang -j $(JOBS)

# The quick loop while working: the plain build and the unit tests (no terminal, no
# real time, no X display), in seconds.
check: build
	ctest --test-dir build -L unit -j $(JOBS) --output-on-failure

unit: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

# The first stage once more as a user who is not root, from a copy of the tree in a
# directory only that user may enter: what works only for root, or only from a
# directory others may enter, fails here. Root only (anyone else is already such a user).
unprivileged: deps
	JOBS=$(JOBS) bash .ci/unprivileged

asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan -j $(JOBS) --output-on-failure

# Only the program's entry reaches the platform from above the kit (see .ci/check-layers).
layers:
	bash .ci/check-layers

# The Release build, made afresh with every warning an error; the lines it printed
# are searched for the warnings -Werror leaves as they are (CMake's, the linker's).
release-check: deps-build
	rm -rf build-release-check && mkdir build-release-check
	@{ cmake -S . -B build-release-check -DCMAKE_BUILD_TYPE=Release -DDIALSHIFT_TESTS=OFF -DDIALSHIFT_BENCH=OFF \
	     -DCMAKE_COMPILE_WARNING_AS_ERROR=ON && \
	   cmake --build build-release-check -j $(JOBS); } >build-release-check/build.log 2>&1 || \
	  { cat build-release-check/build.log; echo "release-check: the Release build failed"; exit 1; }
	@if grep -i 'warning' build-release-check/build.log; then \
	  echo "release-check: the Release build has warnings (build-release-check/build.log)"; exit 1; fi
	@echo "release-check: the Release build has no warnings"

test: layers unit unprivileged asan build-clang release-check package-check fuzz skipped

# Every test skipped in the last test run of each build, with its reason.
skipped:
	@bash tests/skipped_tests.sh build build-unprivileged build-asan

# The Release build that `make demo` runs and `cmake --install` installs (under
# /usr/local unless configured with another -DCMAKE_INSTALL_PREFIX), without tests
# or benchmarks.
release: deps-build
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDIALSHIFT_TESTS=OFF -DDIALSHIFT_BENCH=OFF >/dev/null
	cmake --build build-release -j $(JOBS)

demo: release
	@rm -rf demo-run && mkdir -p demo-run && cp examples/TELIX.FON demo-run/
	cd demo-run && ../build-release/dialshift

bench: build
	@for b in build/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done

# The Debian package (CPack), from a Release build of its own made for /usr, in
# build-package/.
package: deps-package
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDIALSHIFT_TESTS=OFF \
	  -DDIALSHIFT_BENCH=OFF >/dev/null
	cmake --build build-package -j $(JOBS)
	cmake --build build-package --target package
	@ls -l build-package/*.deb

# lintian, mandoc and the hardening of the packaged binary and of the tested one; the
# documents of the package and of an install under /usr/local name their own places.
package-check: package release build
	bash tests/check_package.sh build-package build-release
	bash tests/check_hardening.sh build/dialshift

# Every fuzz target for 30 s, all at once.
fuzz: deps
	JOBS=$(JOBS) bash fuzz/run.sh 30

# Every fuzz target for ten million runs, at most three hours each, all at once.
fuzz-long: deps
	JOBS=$(JOBS) bash fuzz/run.sh --runs 10000000 10800

clean:
	rm -rf build build-asan build-clang build-release build-release-check build-package build-fuzz \
	  build-unprivileged demo-run

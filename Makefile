# Two entry points: `make demo` runs the program on a copy of the demo directory;
# `make test` installs what is missing, builds and runs every test, plain and sanitized,
# and checks the Debian package.
JOBS ?= $(shell nproc)
PACKAGES := cmake g++ make pkg-config libgtest-dev libbenchmark-dev libvterm-dev \
            libasound2-dev tmux ncurses-term clang libclang-rt-14-dev \
            xvfb xterm stterm xdotool imagemagick fonts-dejavu-core \
            dpkg-dev file binutils lintian mandoc minicom \
            locales screen

.PHONY: demo test deps build build-asan build-clang release unit asan layers bench package package-check \
        fuzz-long clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDIALSHIFT_SANITIZE=ON -DDIALSHIFT_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)

# Everything built once more with clang, where any warning fails: clang also warns
# when a result marked [[nodiscard]] is dropped through a virtual call.
build-clang: deps
	CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DDIALSHIFT_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS=-Werror >/dev/null
	cmake --build build-clang -j $(JOBS)

unit: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan -j $(JOBS) --output-on-failure

# Only the program's entry reaches the platform from above the kit (see .ci/check-layers).
layers:
	bash .ci/check-layers

test: layers unit asan build-clang package-check
	@if [ -f fuzz/run.sh ]; then bash fuzz/run.sh 30; fi

# The Release build the package ships, without tests or benchmarks.
release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDIALSHIFT_TESTS=OFF -DDIALSHIFT_BENCH=OFF >/dev/null
	cmake --build build-release -j $(JOBS)

demo: release
	@if [ ! -x build-release/dialshift ]; then echo "dialshift: not built yet"; exit 0; fi
	@rm -rf demo-run && mkdir -p demo-run && cp examples/TELIX.FON demo-run/
	cd demo-run && ../build-release/dialshift

bench: build
	@for b in build/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done

# The Debian package (CPack) of the Release build, in build-release/.
package: release
	cmake --build build-release --target package
	@ls -l build-release/*.deb

# lintian, mandoc and the hardening of the packaged binary and of the tested one.
package-check: package build
	bash tests/check_package.sh build-release
	bash tests/check_hardening.sh build/dialshift

# Every fuzz target for ten million runs, at most three hours each, all at once.
fuzz-long:
	bash fuzz/run.sh --runs 10000000 10800

clean:
	rm -rf build build-asan build-clang build-release build-fuzz demo-run

# zerqana: top-level commands. Every target that builds first installs the Debian
# packages it needs (tools/install-deps.sh does nothing when they are present).

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
FUZZ_BUILD ?= build-fuzz
INSTALL_BUILD ?= build-install
FUZZ_TIME  ?= 60
FUZZERS    := $(basename $(notdir $(wildcard fuzz/*.cmake)))
# Every module is compiled with coverage for libFuzzer, AddressSanitizer and UBSan; a UBSan
# report is fatal (-fno-sanitize-recover), so it ends the run with a crash input like any other
# fault. Only the fuzz programs are built, so the shared library never meets the sanitizer runtime.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# The library, test and example builds of this file treat every compiler warning as an error
# (not the install, bench and fuzz builds: at -O3, GCC 12 gives false warnings inside its
# std::string, -Wrestrict and -Wmaybe-uninitialized, and an install must not stop for them).
STRICT     := -DZERQANA_WERROR=ON

.PHONY: all deps build example test test-sanitize bench install fuzz conformance clean

all: build

deps:
	sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STRICT)
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what the example needs (the library and the example program), then runs it;
# it writes what it made into $(BUILD)/example-output and names that folder at the end.
example: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STRICT)
	cmake --build $(BUILD) -j $(JOBS) --target run_example

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZERQANA_SANITIZE=ON $(STRICT)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZERQANA_BENCH=ON -DZERQANA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cmake --build $(BENCH_BUILD) --target run_benchmarks

# Builds the libFuzzer programs of fuzz/ with clang and runs each for FUZZ_TIME seconds,
# keeping its corpus in $(FUZZ_BUILD)/corpus/<name> (seeded from fuzz/seeds/<name>), with the
# dictionary fuzz/<name>.dict and the libFuzzer flags of fuzz/<name>.options (one or more a
# line, "#" starts a comment line) when there are. Not part of `make test`.
fuzz:
	sh tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZERQANA_FUZZ=ON -DZERQANA_TESTS=OFF \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f && \
	  dict=; [ -f fuzz/$$f.dict ] && dict=-dict=fuzz/$$f.dict; \
	  options=; [ -f fuzz/$$f.options ] && options=$$(grep -v '^#' fuzz/$$f.options); \
	  UBSAN_OPTIONS=print_stacktrace=1 $(FUZZ_BUILD)/$$f -max_total_time=$(FUZZ_TIME) -print_final_stats=1 $$dict \
	    $$options $(FUZZ_BUILD)/corpus/$$f fuzz/seeds/$$f || exit 1; \
	done

# Compares the library's business rules with the authority's rule stylesheets (run by Saxon-HE)
# over the authority's samples and a few hundred mutations of them (tools/conformance.sh).
# Not part of `make test`.
conformance: build
	sh tools/install-deps.sh conformance
	sh tools/conformance.sh $(BUILD)

# Builds the shared library alone (no test, no example), optimised, in a folder of its own,
# and installs it stripped with the public headers and the pkg-config file. The pkg-config
# file names the install prefix, so the build is configured for it first.
# tools/check_install.sh checks the result.
install: deps
	cmake -S . -B $(INSTALL_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZERQANA_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target zerqana
	cmake --install $(INSTALL_BUILD) --strip

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD)

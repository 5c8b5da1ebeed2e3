# The test stages of tools/run_tests.sh, which installs what they need and runs
#   make -f tools/run_tests.mk -j<cores> -k --output-sync=target PYTHONS=... EMULATE_ARGS=...
# Independent stages overlap.  The builds and the C++ test runs take their
# jobs from make's job slots (ninja and ctest join make's jobserver in the
# recipes marked +), so the machine runs about <cores> compilers or tests at a
# time, however the stages overlap.  Each stage's output is printed whole when
# the stage ends; a failing stage fails the run, after the others finish (-k).
#
# PYTHONS: the interpreters for the Python tests; EMULATE_ARGS: extra CMake
# options of the emulated build.

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
# The commands are below; the output is theirs alone.
.SILENT:
# The builds take their parallelism from the jobserver, not from a fixed -j.
unexport CMAKE_BUILD_PARALLEL_LEVEL
JOBS := $(shell nproc 2>/dev/null || echo 2)
ROOT := $(CURDIR)
START := $(shell date +%s)
# The last line of every stage: when it ended, counted from the start of the run.
finished = echo "== $@ finished after $$(( $$(date +%s) - $(START) )) s"
# Make prints a stage's output in one piece when the stage ends, except that of
# the lines marked + (ninja, ctest): theirs goes to build/logs/<stage>.log,
# printed with the stage (at once if the line fails).
to_log = >>build/logs/$@.log 2>&1 || { cat build/logs/$@.log; false; }
show_log = cat build/logs/$@.log
python_stages := $(addprefix python-tests-,$(shell seq $(words $(PYTHONS))))

# The longest chains first: make starts the stages in this order.
all: sanitize-tests emulated-tests fuzz-smoke native-tests variant-results apx-objects $(python_stages)
.PHONY: all native-build native-tests emulated-build emulated-tests variant-results sanitize-build \
        sanitize-tests apx-objects fuzz-smoke $(python_stages)

native-build:
	cmake -S . -B build/ctest -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_BENCH=ON >/dev/null
	+cmake --build build/ctest $(to_log)
	$(show_log)
	$(finished)

native-tests: native-build
	+ctest --test-dir build/ctest --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# The AVX-512 and APX variants compiled for AVX2, their 512-bit instructions
# emulated: their code runs here whatever this processor has.
emulated-build:
	cmake -S . -B build/emulated -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_EMULATE_WIDE=ON $(EMULATE_ARGS) >/dev/null
	+cmake --build build/emulated $(to_log)
	$(show_log)
	$(finished)

emulated-tests: emulated-build
	+ctest --test-dir build/emulated --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# Wherever this processor runs a variant natively, the emulated build gives
# the same bits (on an AVX-512 machine: the 512-bit variants too).  And the
# results do not depend on the optimisation level: the sanitizer build (-O1)
# gives the release build's bits for every variant run here.
variant-results: native-build emulated-build sanitize-build
	build/ctest/tests/cpp/variant_results >build/variant-results-native.txt
	build/emulated/tests/cpp/variant_results >build/variant-results-emulated.txt
	build/sanitize/tests/cpp/variant_results >build/variant-results-sanitize.txt
	if differing=$$(grep -vxF -f build/variant-results-emulated.txt build/variant-results-native.txt); then \
	  echo "native and emulated results differ:" >&2; echo "$$differing" >&2; exit 1; \
	fi
	echo "== native and emulated results identical for the variants run natively here:" \
	     $$(cut -d' ' -f1 build/variant-results-native.txt | sort -u)
	if ! differing=$$(diff build/variant-results-native.txt build/variant-results-sanitize.txt); then \
	  echo "release (-O3) and sanitizer (-O1) results differ:" >&2; echo "$$differing" >&2; exit 1; \
	fi
	echo "== release and sanitizer builds give the same results"
	$(finished)

# -O1 keeps the instrumented FFT kernels quick to compile; assertions stay on.
sanitize-build:
	cmake -S . -B build/sanitize -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_SANITIZE=ON \
	      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
	+cmake --build build/sanitize $(to_log)
	$(show_log)
	$(finished)

sanitize-tests: sanitize-build
	+ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/sanitize --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# The APX variant compiled with APX encodings where a compiler has them.  No
# processor here runs them: the library is built that way and its objects are
# checked, APX encodings in the APX objects and in no other variant's.
apx-objects:
	if command -v clang++-19 >/dev/null; then \
	  cmake -S . -B build/apx-encoded -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	        -DLURVANTO_TESTS=ON >/dev/null; \
	fi
	+if [ -d build/apx-encoded ]; then cmake --build build/apx-encoded --target fps; fi $(to_log)
	$(show_log)
	if [ -d build/apx-encoded ]; then \
	  ctest --test-dir build/apx-encoded -R '^VariantInstructionSet[.]' --output-on-failure; \
	fi
	$(finished)

# The Python tests against each interpreter, each installing the package (one
# more build of the library, in a build directory of its interpreter's own).
# pip closes the jobserver's descriptors, so that build runs on its own job
# count, held back while the machine is busy (ninja -l).
$(python_stages): python-tests-%:
	py=$(word $*,$(PYTHONS)); \
	echo "== Python tests with $$("$$py" --version)"; \
	env -u MAKEFLAGS -u MFLAGS CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) "$$py" -m pip install -q \
	  --disable-pip-version-check --no-build-isolation -C build.tool-args=-l$(JOBS) "$(ROOT)"; \
	cd /tmp && "$$py" -m pytest -q "$(ROOT)/tests/python"
	$(finished)

# The fuzz harnesses: replay every kept input and fuzz each entry point briefly.
fuzz-smoke:
	+bash tools/fuzz.sh --smoke $(to_log)
	$(show_log)
	$(finished)

# The test stages of tools/run_tests.sh, which installs what they need and runs
#   make -f tools/run_tests.mk -j<cores> -k --output-sync=target PYTHONS=... EMULATE_ARGS=... 3>&1
# Independent stages overlap.  Each build runs ninja on half the cores and
# starts no job while the load is above their number (-l), so that overlapping
# builds share the machine; the C++ test runs take their jobs from make's job slots
# (ctest joins make's jobserver).  Each stage announces its start and its end
# on descriptor 3 (the terminal: make holds back the rest of a stage's output
# until the stage ends); its own output is printed whole when it ends, the long
# parts of it from build/logs/<stage>.log, where they can be followed while the
# stage runs.  A failing stage fails the run, after the others finish (-k).
#
# PYTHONS: the interpreters for the Python tests; EMULATE_ARGS: extra CMake
# options of the emulated build.

SHELL := /bin/bash
comma := ,
.SHELLFLAGS := -euo pipefail -c
# One shell per stage, so that a stage's end can report the processor time of
# everything it ran.
.ONESHELL:
# The commands are below; the output is theirs alone.
.SILENT:
unexport CMAKE_BUILD_PARALLEL_LEVEL
JOBS := $(shell nproc 2>/dev/null || echo 2)
# A build on half the cores (at least two), held back while the machine is
# busy: the four builds that start together then run about twice as many
# compilers as there are cores, not four times (the memory of a large machine's
# first minute, before the load average rises).  Not through make's jobserver:
# make 4.3 offers it only over a pipe, from which ninja took no job beyond its
# first, so each build ran one compiler at a time.
BUILD_JOBS := $(shell n=$$(( $(JOBS) / 2 )); echo $$(( n < 2 ? 2 : n )))
build = env -u MAKEFLAGS -u MFLAGS cmake --build $(1) -j$(BUILD_JOBS) -- -l$(JOBS)
ROOT := $(CURDIR)
START := $(shell date +%s)
elapsed = $$(( $$(date +%s) - $(START) ))
# The first and the last line of every stage, on the terminal as they happen:
# when it started and ended, counted from the start of the run, and the
# processor seconds (user + system) of everything the stage ran.
# (Without descriptor 3, as when make is run by hand, they join the stage's output.)
say = { echo "$(1)" >&3; } 2>/dev/null || echo "$(1)"
started = $(call say,== $@ started after $(elapsed) s)
finished = times >$(ROOT)/build/logs/$@.times; \
           cpu=$$(awk 'NR == 2 { gsub(/s/, ""); split($$1, u, "m"); split($$2, s, "m"); \
                                printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' $(ROOT)/build/logs/$@.times); \
           $(call say,== $@ finished after $(elapsed) s$(comma) $$cpu CPU-seconds)
# Long output goes to build/logs/<stage>.log, printed with the stage (at once
# if the command fails).
to_log = >>build/logs/$@.log 2>&1 || { cat build/logs/$@.log; false; }
show_log = cat build/logs/$@.log
python_stages := $(addprefix python-tests-,$(shell seq $(words $(PYTHONS))))

# The longest chains first: make starts the stages in this order.
all: sanitize-tests emulated-tests fuzz-smoke native-tests variant-results apx-objects $(python_stages)
.PHONY: all native-build native-tests emulated-build emulated-tests variant-results sanitize-build \
        sanitize-tests apx-objects fuzz-smoke $(python_stages)

# The variants this processor cannot run (the 512-bit ones without AVX-512):
# the test trees that do not emulate them only compile, link and check their
# units, at a low optimisation level.
compile_only_variants := $(shell grep -qw avx512f /proc/cpuinfo || echo "avx512;apx")

# The release build of the C++ tests and benchmarks.  Its FFT library and
# engine are also the ones the Python module of every interpreter links.
native-build:
	+$(started)
	cmake -S . -B build/ctest -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_BENCH=ON \
	      -DLURVANTO_COMPILE_ONLY_VARIANTS="$(compile_only_variants)" >/dev/null
	$(call build,build/ctest) $(to_log)
	$(show_log)
	$(finished)

native-tests: native-build
	+$(started)
	ctest --test-dir build/ctest --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# The AVX-512 and APX variants compiled for AVX2, their 512-bit instructions
# emulated: their code runs here whatever this processor has.  At -O2, where
# the emulated units compile in 60 % of their -O3 time, and by clang where the
# machine has it, in half of GCC's (1,100 against about 2,000 processor-seconds):
# the results are the same bits whatever the level or the compiler, which
# variant-results checks against the release build.
emulated_flags := -O2 -DNDEBUG
clang_compilers := $(shell command -v clang++-19 >/dev/null && echo "-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19")
emulated-build:
	+$(started)
	cmake -S . -B build/emulated -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_EMULATE_WIDE=ON $(clang_compilers) \
	      -DLURVANTO_SHARED_LIBS=ON -DCMAKE_CXX_FLAGS_RELEASE="$(emulated_flags)" \
	      -DCMAKE_C_FLAGS_RELEASE="$(emulated_flags)" $(EMULATE_ARGS) >/dev/null
	$(call build,build/emulated) $(to_log)
	$(show_log)
	$(finished)

emulated-tests: emulated-build
	+$(started)
	ctest --test-dir build/emulated --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# Wherever this processor runs a variant natively, the emulated build gives
# the same bits (on an AVX-512 machine: the 512-bit variants too).  And the
# results do not depend on the optimisation level: the sanitizer build (-O1)
# gives the release build's bits for every variant run here.
variant-results: native-build emulated-build sanitize-build
	$(started)
	build/ctest/tests/cpp/variant_results >build/variant-results-native.txt
	build/emulated/tests/cpp/variant_results >build/variant-results-emulated.txt
	build/sanitize/tests/cpp/variant_results >build/variant-results-sanitize.txt
	if differing=$$(grep -vxF -f build/variant-results-emulated.txt build/variant-results-native.txt); then
	  echo "native and emulated results differ:" >&2; echo "$$differing" >&2; exit 1
	fi
	echo "== native and emulated results identical for the variants run natively here:" \
	     $$(cut -d' ' -f1 build/variant-results-native.txt | sort -u)
	if ! differing=$$(diff build/variant-results-native.txt build/variant-results-sanitize.txt); then
	  echo "release (-O3) and sanitizer (-O1) results differ:" >&2; echo "$$differing" >&2; exit 1
	fi
	echo "== release and sanitizer builds give the same results"
	$(finished)

# -O1 keeps the instrumented FFT kernels quick to compile; assertions stay on.
# The reports need the line tables of -g, not the variables' locations.  By
# clang where the machine has it: its instrumented units compile in about half
# of GCC's time at -O1 and a third at -O0 (bench/results/sanitizer_build.md).
# With GCC, -g without the variables' tracking, which took about half the time
# of these units.  (Checking every access through a call into the runtime
# instead of inline compiles the largest kernels in 60 % of the time, but ran
# the suite over three times as long: 2,502 processor-seconds against about 700.)
ifneq ($(clang_compilers),)
sanitize_flags := -O1 -gline-tables-only
else
sanitize_flags := -O1 -g -fno-var-tracking -fno-var-tracking-assignments
endif
# The APX variant as plain AVX-512 code, as GCC builds it: it then runs here
# wherever the AVX-512 variant does.
sanitize-build:
	+$(started)
	cmake -S . -B build/sanitize -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_SANITIZE=ON -DLURVANTO_SHARED_LIBS=ON \
	      $(clang_compilers) -DFPS_APX_ENCODINGS=OFF \
	      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(sanitize_flags)" \
	      -DCMAKE_C_FLAGS_DEBUG="$(sanitize_flags)" -DLURVANTO_COMPILE_ONLY_VARIANTS="$(compile_only_variants)" >/dev/null
	$(call build,build/sanitize) $(to_log)
	$(show_log)
	$(finished)

# handle_sigill: the library's undefined-behaviour checks trap (fftlib/CMakeLists.txt),
# and AddressSanitizer then reports where.
sanitize-tests: sanitize-build
	+$(started)
	ASAN_OPTIONS=detect_leaks=1:handle_sigill=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/sanitize --output-on-failure -j$(JOBS) $(to_log)
	$(show_log)
	$(finished)

# The APX variant compiled with APX encodings where a compiler has them.  No
# processor here runs them: the variant's objects are built that way and
# checked for APX encodings (the other variants' objects are checked for their
# absence in the native and emulated builds).
apx-objects:
	+$(started)
	if command -v clang++-19 >/dev/null; then
	  cmake -S . -B build/apx-encoded -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	        -DLURVANTO_TESTS=ON >/dev/null
	  $(call build,build/apx-encoded --target fps_apx) $(to_log)
	  $(show_log)
	  ctest --test-dir build/apx-encoded -R '^VariantInstructionSet[.]apx$$' --output-on-failure
	else
	  echo "no clang++-19: the APX encodings are not built here"
	fi
	$(finished)

# The Python tests against each interpreter, each installing the package: the
# module of its own, linked against the release build's library and engine.
# pip closes the jobserver's descriptors, so that build runs on its own job
# count, held back while the machine is busy (ninja -l).
$(python_stages): python-tests-%: native-build
	$(started)
	py=$(word $*,$(PYTHONS))
	echo "== Python tests with $$("$$py" --version)"
	env -u MAKEFLAGS -u MFLAGS CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) "$$py" -m pip install -q \
	  --disable-pip-version-check --no-build-isolation -C build.tool-args=-l$(JOBS) \
	  -C cmake.define.LURVANTO_PREBUILT_DIR="$(ROOT)/build/ctest" \
	  -C cmake.define.LURVANTO_COMPILE_ONLY_VARIANTS="$(compile_only_variants)" "$(ROOT)"
	cd /tmp && "$$py" -m pytest -q "$(ROOT)/tests/python"
	$(finished)

# The fuzz harnesses: replay every kept input and fuzz each entry point briefly.
fuzz-smoke:
	+$(started)
	bash tools/fuzz.sh --smoke $(to_log)
	$(show_log)
	$(finished)

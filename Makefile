# The front door. The work is done by CMake, through the presets of CMakePresets.json.

PROGRAM ?= MarigoldEngineCE
RUN_DIR ?= run
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 1200

sources = $(shell find src tests bench -name '*.cpp' -o -name '*.h')

# $(call build,preset[,options])
build = cmake --preset $(1) --log-level=WARNING >/dev/null && cmake --build --preset $(1) $(2)

.PHONY: all run test test-asan test-tsan test-arm lint format bench fuzz fuzz-brief clean

all:
	@tools/setup.sh build
	$(call build,release)

run: all
	@tools/setup.sh run
	@tools/prepare_run.sh "$(RUN_DIR)" $(PROGRAM)
	"$(RUN_DIR)/$(PROGRAM)"

# test-arm cross-builds for 32-bit ARM and runs the tests under qemu-user.
test test-asan test-tsan test-arm: preset = $(@:test-%=%)
test test-asan test-tsan test-arm:
	@tools/setup.sh build run test $(filter arm,$(preset))
	$(call build,$(preset))
	ctest --preset $(preset) --parallel $(JOBS)

# clang-tidy reads GCC's compile commands, less the options for the instruction handlers that clang lacks.
lint:
	@tools/setup.sh build lint
	@clang-format --dry-run --Werror $(sources)
	$(call build,release,--target mge_generated)
	@mkdir -p build/lint
	sed -E 's/ -fno-(code-hoisting|tree-pre|tree-ter)\b//g' build/compile_commands.json \
	    >build/lint/compile_commands.json
	run-clang-tidy -p build/lint -quiet -j $(JOBS) '/src/' >build/lint.log 2>&1 || \
	    { grep -A3 'error:' build/lint.log; exit 1; }

format:
	@tools/setup.sh lint
	@clang-format -i $(sources)

# The whole machine runs in a process of its own, so that the peak memory is its own.
bench:
	@tools/setup.sh build run test bench
	$(call build,test,--target mge_bench MarigoldEngineCE)
	build/test/mge_bench --benchmark_filter=^machine_
	build/test/mge_bench --benchmark_filter=-^machine_
	tools/count_instructions.sh build/test/mge_bench
	tools/code_size.sh build/test

fuzz: how_long = $(FUZZ_SECONDS)
fuzz-brief: how_long = brief
fuzz fuzz-brief:
	@tools/setup.sh build test fuzz
	$(call build,fuzz)
	tools/fuzz.sh build/fuzz $(how_long)

clean:
	rm -rf build

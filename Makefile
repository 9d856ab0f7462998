# The two commands of the README:
#   make run   builds TALVOR and starts it in demo/ (generated when missing)
#   make test  builds and runs every test, plain and under the sanitizers, and
#              the format tests once more on the plain byte kernels
#   make fuzz  runs each fuzz target for FUZZ_SECONDS (default 60),
#              FUZZ_PARALLEL of them at a time (default 1)
# Both install the Debian packages they need when run as root.

BUILD      := build
ASAN_BUILD := build-asan
SCALAR_BUILD := build-scalar
# The format tests, run once more on the plain references of the byte kernels.
SCALAR_TESTS := platform tables memfiles indexes records reports
BENCH_BUILD := build-bench
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
# One compile a core, but no more than one a GiB of memory free: the
# sanitizer build's compiles take up to a GiB each, and a machine with many
# cores and little memory would have the kernel kill them.
JOBS       ?= $(shell n=$$(nproc 2>/dev/null || echo 2); \
                m=$$(awk '/^MemAvailable:/ { print int($$2 / 1048576) }' /proc/meminfo 2>/dev/null); \
                [ -n "$$m" ] && [ "$$m" -lt "$$n" ] && n=$$m; [ "$$n" -lt 1 ] && n=1; echo $$n)

.PHONY: all run test bench fuzz deps install clean

all: deps
	cmake -S . -B $(BUILD) -G Ninja -DTALVOR_TESTS=OFF
	cmake --build $(BUILD) --target talvor

deps:
	@tools/ensure-deps.sh

run: deps
	cmake -S . -B $(BUILD) -G Ninja -DTALVOR_TESTS=OFF
	cmake --build $(BUILD) --target talvor talvor_demo_data
	@test -d demo || $(BUILD)/tools/talvor_demo_data demo
	cd demo && ../$(BUILD)/talvor

test: deps
	cmake -S . -B $(BUILD) -G Ninja -DTALVOR_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALVOR_TESTS=ON -DTALVOR_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cmake -S . -B $(SCALAR_BUILD) -G Ninja -DTALVOR_TESTS=ON -DTALVOR_SCALAR=ON
	cmake --build $(SCALAR_BUILD) -j $(JOBS) --target $(foreach t,$(SCALAR_TESTS),talvor_$(t)_tests)
	@plain=0; sanitized=0; scalar=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || plain=1; \
	(cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)) || sanitized=1; \
	for t in $(SCALAR_TESTS); do \
	  TALVOR_PYTHON=/usr/bin/python3 $(SCALAR_BUILD)/tests/talvor_$${t}_tests --gtest_brief=1 || scalar=1; \
	done; \
	echo "== plain tests: $$( [ $$plain = 0 ] && echo passed || echo FAILED )"; \
	echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer: $$( [ $$sanitized = 0 ] && echo passed || echo FAILED )"; \
	echo "== format tests on the plain references of the byte kernels: $$( [ $$scalar = 0 ] && echo passed || echo FAILED )"; \
	[ $$plain = 0 ] && [ $$sanitized = 0 ] && [ $$scalar = 0 ]

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVOR_TESTS=OFF -DTALVOR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/talvor_bench_*; do echo "== $$b"; $$b; done
	@echo "== the program on a pseudo-terminal against the disk"
	/usr/bin/python3 bench/pty_bench.py $(BENCH_BUILD)/talvor
	@echo "== the subcommands for scripts against cat, pgdbf and the full screen"
	/usr/bin/python3 bench/subcommands_bench.py $(BENCH_BUILD)/talvor

# Each libFuzzer target for FUZZ_SECONDS (clang, ASan+UBSan); failing inputs
# are kept under tests/fuzz/cases/ for `make test` to replay.
fuzz: deps
	@tools/ensure-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTALVOR_TESTS=OFF -DTALVOR_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: all
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SCALAR_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

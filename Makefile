# Entry points: `make` builds everything, `make test` runs every test through CTest,
# `make demo` wraps and runs the example application, `make bench` runs the benchmarks,
# `make install` puts the tool and both launchers below PREFIX, `make recording-runtime JRE=DIR`
# installs the recording test runtime as a runtime folder.
# Each first installs what is missing (tools/setup.sh).

BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

# cmake --build starts a make of its own below this one. Its recipe lines are marked
# recursive (+): under `make -jN` it takes its jobs from this make's N, otherwise it runs
# JOBS of its own.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))

FUZZ_SECONDS ?= 600
# WERROR=1 (CI) makes every compiler warning of the project's own code an error.
WERROR ?= 0
CMAKE_WERROR = -DPRAVONIX_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: all setup host windows windows64 test demo bench fuzz fuzz-build install recording-runtime clean

all: host windows windows64
	@ln -sf host/pravonix $(BUILD)/pravonix 2>/dev/null || true
	@ln -sf windows/pravonix-launcher.exe $(BUILD)/pravonix-launcher.exe
	@ln -sf windows64/pravonix-launcher-x64.exe $(BUILD)/pravonix-launcher-x64.exe

setup:
	@./tools/setup.sh

host: setup
	@cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=Release $(CMAKE_WERROR) >/dev/null
	@+cmake --build $(BUILD)/host $(BUILD_JOBS)

windows: setup
	@cmake -S . -B $(BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel $(CMAKE_WERROR) >/dev/null
	@+cmake --build $(BUILD)/windows $(BUILD_JOBS)

# The same launcher sources for 64-bit Windows: build/windows64/pravonix-launcher-x64.exe.
windows64: setup
	@cmake -S . -B $(BUILD)/windows64 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel $(CMAKE_WERROR) >/dev/null
	@+cmake --build $(BUILD)/windows64 $(BUILD_JOBS)

# The libFuzzer targets, built with clang into build/fuzz; `make fuzz` runs each for
# FUZZ_SECONDS, `make test` briefly.
fuzz-build: setup
	@cmake -S fuzz -B $(BUILD)/fuzz -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_WERROR) >/dev/null
	@+cmake --build $(BUILD)/fuzz $(BUILD_JOBS)

fuzz: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) sh fuzz/run-all.sh $(CURDIR)/$(BUILD)/fuzz

# The tests of the Windows and the fuzz build bring those builds up to date first
# (cmake/host.cmake), which the prerequisites have done already: marked recursive as well.
test: all fuzz-build
	@+cd $(BUILD)/host && ctest --output-on-failure -j $(JOBS)

bench: all
	@./tools/setup.sh bench
	@+cmake --build $(BUILD)/host --target bench-programs $(BUILD_JOBS)
	@+cmake --build $(BUILD)/windows --target bench-programs $(BUILD_JOBS)
	@+cmake --build $(BUILD)/windows64 --target bench-stand-ins $(BUILD_JOBS)
	@/usr/bin/python3 bench/run.py --build $(BUILD)

demo: all
	@examples/hello/demo.sh $(BUILD)

# The recording test runtime as the Java runtime folder JRE, for trying an executable under
# Wine (README, "Trying it under Wine"). It takes what `make` built and builds nothing.
recording-runtime:
	@test -n "$(JRE)" || { echo "make recording-runtime: name the folder, as JRE=MyApp/jre" >&2; exit 2; }
	@tools/recording-runtime.sh $(BUILD) "$(JRE)"

# The tool in PREFIX/bin, both launchers in PREFIX/share/pravonix, where the tool finds them.
PREFIX ?= /usr/local
install: all
	install -D -m 755 $(BUILD)/host/pravonix $(DESTDIR)$(PREFIX)/bin/pravonix
	install -D -m 644 $(BUILD)/windows/pravonix-launcher.exe $(DESTDIR)$(PREFIX)/share/pravonix/pravonix-launcher.exe
	install -D -m 644 $(BUILD)/windows64/pravonix-launcher-x64.exe $(DESTDIR)$(PREFIX)/share/pravonix/pravonix-launcher-x64.exe

clean:
	rm -rf $(BUILD)

# make          builds the module for the machine's Node: build/nuxo_drive_extension.node
# make run      builds it and prints this machine's device identifiers
# make test     builds everything and runs every test (Linux, sanitizers, Wine)
# make bench    builds and runs the benchmarks
# Each target first installs what is missing (scripts/install-deps.sh).

JOBS ?= $(shell nproc)
OLD_NODE := $(CURDIR)/.cache/node-v16.20.2
CMAKE_COMMON := -DNUXO_OLD_NODE_DIR=$(OLD_NODE)

.PHONY: all deps run test bench clean

all: deps
	cmake -S . -B build $(CMAKE_COMMON) >/dev/null
	cmake --build build -j $(JOBS) --target nuxo_module

deps:
	@bash scripts/install-deps.sh

# The build's own output is shown only when it fails, so that what run
# prints is the identifiers and the module's lines. SUFFIX reaches the
# example as one argument, whatever it holds.
run: deps
	@log=$$(mktemp); \
	if { cmake -S . -B build $(CMAKE_COMMON) && cmake --build build -j $(JOBS) --target nuxo_module; } >"$$log" 2>&1; \
	then rm -f "$$log"; else cat "$$log"; rm -f "$$log"; exit 1; fi
	@if [ -n "$$SUFFIX" ]; then node examples/device-id.js "$$SUFFIX"; else node examples/device-id.js; fi

test: deps
	bash scripts/test.sh

bench: deps
	bash scripts/bench.sh

clean:
	rm -rf build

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

run: all
	node examples/device-id.js $(SUFFIX)

test: deps
	bash scripts/test.sh

bench: deps
	bash scripts/bench.sh

clean:
	rm -rf build

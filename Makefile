# Thin front end to the CMake presets.
.PHONY: all build test sanitize demo bench clean

all: build

build:
	cmake --preset release
	cmake --build --preset release

test: build
	ctest --preset release

sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

demo: build
	mkdir -p out/demo
	./build/release/microreyes-demo --frames out/demo 2> out/demo/demo.rib

bench: build
	./build/release/bench/microreyes_bench

clean:
	rm -rf build out

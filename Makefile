# Thin front end to the CMake presets.
.PHONY: all build test fuzz sanitize demo bench clean board board-demo test-board board-bench \
        demo-window

all: build

build:
	cmake --preset release
	cmake --build --preset release

test: build fuzz
	ctest --preset release --label-exclude board

# the fuzz programs (clang, libFuzzer) the test passes run; skipped with a
# message where clang or libFuzzer is missing
fuzz:
	cmake -DSOURCE_DIR=$(CURDIR) -P fuzz/build.cmake

sanitize: fuzz
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize --label-exclude board

# only the demo launcher and what it links, so the first picture comes quickly
demo:
	cmake --preset release
	cmake --build --preset release --target microreyes-demo
	mkdir -p out/demo
	./build/release/microreyes-demo --frames out/demo 2> out/demo/demo.rib

bench: build
	./build/release/bench/microreyes_bench

# The board image (cross-compiled; the first build also builds newlib and the
# soft-float routines into build/board-libs, under a minute).
board:
	tools/build-board-libs.sh build/board-libs
	cmake --preset board
	cmake --build --preset board

# The image on the board emulator: statistics on the terminal, the screen's
# RIB echo in out/board-demo/demo.rib (without the carriage return the screen
# driver sends after each line feed), the emulator's counts after the run.
board-demo: build board
	mkdir -p out/board-demo
	./build/release/microreyes-emu build/board/microreyes-board.elf --frames out/board-demo \
	  --stats 2> out/board-demo/stderr.txt; rc=$$?; \
	  sed 's/^\r//' out/board-demo/stderr.txt > out/board-demo/screen.txt; \
	  grep -v '^microreyes-emu: ' out/board-demo/screen.txt > out/board-demo/demo.rib; \
	  grep '^microreyes-emu: ' out/board-demo/screen.txt; \
	  rm -f out/board-demo/stderr.txt out/board-demo/screen.txt; \
	  echo "board-demo: frames in out/board-demo/frame-NNN.png and contact-sheet.png, the RIB echo in out/board-demo/demo.rib"; \
	  exit $$rc

# The board image on the emulator in a live window at the board's 50 MHz, so
# each frame is seen building up (some 17 s); the statistics on the terminal,
# the screen's text in out/demo-window/screen.txt.
demo-window: build board
	mkdir -p out/demo-window
	./build/release/microreyes-emu build/board/microreyes-board.elf --window --speed real \
	  2> out/demo-window/screen.txt; rc=$$?; \
	  grep '^microreyes-emu: ' out/demo-window/screen.txt; exit $$rc

# The board's figures: emulated instructions per frame of the outline and the
# filled demo image (some 15 s).
board-bench: build board
	tools/board-bench.sh ./build/release/microreyes-emu build/board

# The board test program and the board demo against the host demo.
test-board: build board
	ctest --preset release --label-regex board

clean:
	rm -rf build out

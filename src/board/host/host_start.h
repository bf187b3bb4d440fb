// The board's start-up played on the host's simulated board.
#pragma once

namespace board {

// The start-up steps that apply on the host (see board/host/host_start.cpp);
// the simulated board should be fresh (sim::reset) and its hooks set.
void board_host_start();
// board_host_start, then main(1, argument vector) run as the board program,
// then exit with its result. Returns the exit status.
int board_host_main(int (*main_fn)(int argc, char** argv));

} // namespace board

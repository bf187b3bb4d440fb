# The debug monitor's board program (run on the board emulator by
# tests/board/debug/debug_session_test.cpp).
microreyes_add_board_program(board-debug ${CMAKE_SOURCE_DIR}/tests/board/debug/debug_program.cpp)

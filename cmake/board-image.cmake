# This tree's board programs (preset `board`): the demo images, the board test
# program and the example a user copies.
include(${CMAKE_SOURCE_DIR}/cmake/board-program.cmake)

microreyes_add_board_program(microreyes-board ${CMAKE_SOURCE_DIR}/src/board/start/main.cpp)
# the frame release also under its plain name, where the board emulator looks
# for it to capture the frame the screen shows
target_link_options(microreyes-board PRIVATE -Wl,--defsym=ImageFree=_Z9ImageFreeP5Image)
# the same demo drawn filled and lit
microreyes_add_board_program(microreyes-board-filled ${CMAKE_SOURCE_DIR}/src/board/start/main_filled.cpp)
target_link_options(microreyes-board-filled PRIVATE -Wl,--defsym=ImageFree=_Z9ImageFreeP5Image)
microreyes_add_board_program(board-test ${CMAKE_SOURCE_DIR}/tests/board/image/board_program.cpp
                             ${CMAKE_SOURCE_DIR}/tests/board/image/preserve.S)
# a program of one's own, as a user copies it (run by tests/board_image.cmake)
add_subdirectory(${CMAKE_SOURCE_DIR}/examples/board-hello ${CMAKE_BINARY_DIR}/examples/board-hello)

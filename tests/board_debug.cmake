# Scripted sessions of the debug monitor on the board emulator (label `board`,
# run by `make test-board`): the board program tests/board/debug/debug_program.cpp
# is cross-compiled by the board build (preset `board`, cmake/board-debug.cmake);
# here only the host side is built.
set(BOARD_DEBUG_PROGRAM ${CMAKE_CURRENT_SOURCE_DIR}/board/debug/debug_program.cpp)
set(BOARD_DEBUG_TEST ${CMAKE_CURRENT_SOURCE_DIR}/board/debug/debug_session_test.cpp)

microreyes_exclude_from_unit_tests(${BOARD_DEBUG_PROGRAM} ${BOARD_DEBUG_TEST})

add_executable(board_debug_tests ${BOARD_DEBUG_TEST})
target_link_libraries(board_debug_tests PRIVATE microreyes GTest::gtest GTest::gtest_main util)
target_include_directories(board_debug_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(board_debug_tests microreyes-emu)
target_compile_definitions(board_debug_tests PRIVATE
  MICROREYES_EMU="$<TARGET_FILE:microreyes-emu>"
  MICROREYES_BOARD_DIR="${MICROREYES_BOARD_DIR}")
add_test(NAME board_debug COMMAND board_debug_tests)
set_tests_properties(board_debug PROPERTIES LABELS board)

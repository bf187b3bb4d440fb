# Tests of the board image on the board emulator (label `board`, run by
# `make test-board`): the board test program's cases and the board demo
# against the host demo. The board program itself is cross-compiled by the
# board build (preset `board`); here only the host side is built. The post-link
# check's own test belongs to the host unit tests.
set(BOARD_IMAGE_PROGRAM ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_program.cpp)
set(BOARD_IMAGE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_image_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_demo_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_example_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_link_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/board/image/board_softfloat_test.cpp)

microreyes_exclude_from_unit_tests(${BOARD_IMAGE_PROGRAM} ${BOARD_IMAGE_TEST_SOURCES})

add_dependencies(microreyes_tests microreyes-imagecheck)
target_compile_definitions(microreyes_tests PRIVATE
  MICROREYES_IMAGECHECK_TOOL="$<TARGET_FILE:microreyes-imagecheck>")

add_executable(board_image_tests ${BOARD_IMAGE_TEST_SOURCES})
target_link_libraries(board_image_tests PRIVATE GTest::gtest GTest::gtest_main PNG::PNG)
target_include_directories(board_image_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
if(TARGET microreyes-emu)
  set(_board_emu "$<TARGET_FILE:microreyes-emu>")
  add_dependencies(board_image_tests microreyes-emu)
else()
  set(_board_emu "")
endif()
target_compile_definitions(board_image_tests PRIVATE
  MICROREYES_EMU="${_board_emu}"
  MICROREYES_BOARD_DIR="${MICROREYES_BOARD_DIR}"
  MICROREYES_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  MICROREYES_DEMO_LAUNCHER="$<TARGET_FILE:microreyes-demo>")
add_dependencies(board_image_tests microreyes-demo)

add_test(NAME board_program COMMAND board_image_tests --gtest_filter=BoardProgram*:*BoardReport*)
add_test(NAME board_demo COMMAND board_image_tests --gtest_filter=BoardDemo*)
add_test(NAME board_link COMMAND board_image_tests --gtest_filter=*BoardLink*)
add_test(NAME board_example COMMAND board_image_tests --gtest_filter=BoardExample*)
add_test(NAME board_softfloat COMMAND board_image_tests --gtest_filter=BoardSoftFloat*)
add_test(NAME board_demo_filled COMMAND board_image_tests --gtest_filter=BoardFilledDemo*)
set_tests_properties(board_program board_demo board_link board_softfloat board_demo_filled
                     board_example PROPERTIES LABELS board)
# the copy of the example builds the renderer for the board once more
set_tests_properties(board_example PROPERTIES TIMEOUT 900)
# 25 frames of some 137 M emulated instructions each, plus the host demo
set_tests_properties(board_demo board_demo_filled PROPERTIES TIMEOUT 900)

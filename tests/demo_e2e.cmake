# End-to-end run of the demo: the checker starts the launcher once with
# --frames in a temporary folder and checks its statistics, RIB echo and PNG
# frames. It is a program of its own (not part of the unit-test binary) so that
# it runs once, under its own time limit, after the launcher is built.
set(DEMO_E2E_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/demo/e2e/demo_e2e_test.cpp)

microreyes_exclude_from_unit_tests(${DEMO_E2E_SOURCES})

add_executable(demo_e2e ${DEMO_E2E_SOURCES})
target_link_libraries(demo_e2e PRIVATE GTest::gtest PNG::PNG)
target_compile_definitions(demo_e2e PRIVATE
  MICROREYES_DEMO_LAUNCHER="$<TARGET_FILE:microreyes-demo>")
add_dependencies(demo_e2e microreyes-demo)

add_test(NAME demo_e2e COMMAND demo_e2e)
# two runs of 25 frames at 800 x 600: seconds in release, longer under the sanitizers
set_tests_properties(demo_e2e PROPERTIES TIMEOUT 300)

# Output identity of the demo: the launcher runs in both modes with --frames,
# and the fingerprints of its frames, RIB echo and statistics are compared
# with the ones recorded in tests/output_identity.h. A program of its own, like
# the end-to-end run, so the launcher is built first and runs once per mode.
set(DEMO_IDENTITY_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/demo/identity/demo_identity_test.cpp)

microreyes_exclude_from_unit_tests(${DEMO_IDENTITY_SOURCES})

add_executable(demo_identity ${DEMO_IDENTITY_SOURCES})
target_link_libraries(demo_identity PRIVATE GTest::gtest GTest::gtest_main PNG::PNG)
target_compile_definitions(demo_identity PRIVATE
  MICROREYES_DEMO_LAUNCHER="$<TARGET_FILE:microreyes-demo>")
add_dependencies(demo_identity microreyes-demo)

add_test(NAME demo_identity COMMAND demo_identity)
set_tests_properties(demo_identity PROPERTIES TIMEOUT 300)

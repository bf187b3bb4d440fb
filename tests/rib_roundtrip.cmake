# End-to-end runs of the RIB renderer: the demo's echo rendered back, and the
# renderer's command line. A program of its own like demo_e2e, started once,
# after both launchers are built.
set(RIB_ROUNDTRIP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rib/e2e/rib_roundtrip_test.cpp)

microreyes_exclude_from_unit_tests(${RIB_ROUNDTRIP_SOURCES})

add_executable(rib_roundtrip ${RIB_ROUNDTRIP_SOURCES})
target_link_libraries(rib_roundtrip PRIVATE GTest::gtest PNG::PNG)
target_compile_definitions(rib_roundtrip PRIVATE
  MICROREYES_DEMO_LAUNCHER="$<TARGET_FILE:microreyes-demo>"
  MICROREYES_RENDER="$<TARGET_FILE:microreyes-render>"
  MICROREYES_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(rib_roundtrip microreyes-demo microreyes-render)

add_test(NAME rib_roundtrip COMMAND rib_roundtrip)
# four runs of 25 frames at 800 x 600
set_tests_properties(rib_roundtrip PROPERTIES TIMEOUT 600)

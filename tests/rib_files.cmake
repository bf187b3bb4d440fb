# End-to-end runs of the RIB renderer on RIB as other tools write it: a
# program of its own, started once, after the renderer is built.
set(RIB_FILES_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rib/e2e/rib_files_test.cpp)

microreyes_exclude_from_unit_tests(${RIB_FILES_SOURCES})

add_executable(rib_files ${RIB_FILES_SOURCES})
target_link_libraries(rib_files PRIVATE GTest::gtest GTest::gtest_main PNG::PNG)
if(TIFF_FOUND)
  target_link_libraries(rib_files PRIVATE TIFF::TIFF)
  target_compile_definitions(rib_files PRIVATE MICROREYES_HAVE_TIFF=1)
else()
  target_compile_definitions(rib_files PRIVATE MICROREYES_HAVE_TIFF=0)
endif()
target_compile_definitions(rib_files PRIVATE MICROREYES_RENDER="$<TARGET_FILE:microreyes-render>")
add_dependencies(rib_files microreyes-render)

add_test(NAME rib_files COMMAND rib_files)
set_tests_properties(rib_files PROPERTIES TIMEOUT 300)

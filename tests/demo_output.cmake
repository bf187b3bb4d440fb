# The demo launcher's output streams: a run whose statistics or RIB echo
# could not be written fails with status 1.
if(EXISTS /dev/full)
  add_test(NAME demo_full_output
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/demo/full_output_test.sh $<TARGET_FILE:microreyes-demo>)
  set_tests_properties(demo_full_output PROPERTIES TIMEOUT 300)
else()
  message(STATUS "no /dev/full: the demo's failed-output test is skipped")
endif()

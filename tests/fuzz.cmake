# The fuzz programs of fuzz/ run in every test pass: `make fuzz` (a step of
# `make test` and `make sanitize`) builds them in build/fuzz (clang,
# libFuzzer), then fuzz_<name> runs each for a bounded number of inputs from
# its seed corpus. Each is skipped with a message where it was not built. A target that needs fewer inputs sets
# MICROREYES_FUZZ_RUNS_<name> below.

# The call-sequence fuzz target renders a small frame at every world end and
# looks for leaks after most inputs, a few hundred inputs a second: its run in
# the test pass takes fewer inputs than the default.
set(MICROREYES_FUZZ_RUNS_ri_calls 2000)
# The RIB fuzz target reads each input a second time through the Ri calls,
# which render at every world end.
set(MICROREYES_FUZZ_RUNS_rib 2000)
# The emulator's targets run up to 20,000 instructions an input (the program
# target twice: in the fast loop and in the single-step loop), the monitor's
# prints the whole register display at every stop: a few hundred inputs a
# second each.
set(MICROREYES_FUZZ_RUNS_emu_image 4000)
set(MICROREYES_FUZZ_RUNS_emu_program 4000)
set(MICROREYES_FUZZ_RUNS_monitor 1500)

file(GLOB MICROREYES_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(fuzz_src ${MICROREYES_FUZZ_SOURCES})
  get_filename_component(fuzz ${fuzz_src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${fuzz})
  if(NOT DEFINED MICROREYES_FUZZ_RUNS_${name})
    set(MICROREYES_FUZZ_RUNS_${name} 20000)
  endif()
  add_test(NAME fuzz_${name}
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DNAME=${name}
                   -DOPTIONAL_TOOLS=${MICROREYES_OPTIONAL_TOOLS}
                   -DRUNS=${MICROREYES_FUZZ_RUNS_${name}} -DSECONDS=60 -P ${CMAKE_SOURCE_DIR}/fuzz/run.cmake)
  set_tests_properties(fuzz_${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:" TIMEOUT 300)
endforeach()

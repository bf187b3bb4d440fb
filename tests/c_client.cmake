# A client of include/ri.h compiled as C, checking the RIB text of its job.
add_executable(microreyes_c_client ${CMAKE_CURRENT_SOURCE_DIR}/c_client/ri_client.c)
target_link_libraries(microreyes_c_client PRIVATE microreyes)
# the library is C++, so the C++ driver links the program
set_target_properties(microreyes_c_client PROPERTIES LINKER_LANGUAGE CXX)
add_test(NAME c_client
         COMMAND microreyes_c_client ${CMAKE_CURRENT_BINARY_DIR}/c_client.rib)

# Every procedure of the interface from C: the program checks the messages
# and filters; its RIB text must be the expected one, and microreyes-render
# must read it back to the same echo (less the requests it skips).
add_executable(microreyes_c_full_client ${CMAKE_CURRENT_SOURCE_DIR}/c_client/ri_full_client.c)
target_link_libraries(microreyes_c_full_client PRIVATE microreyes)
set_target_properties(microreyes_c_full_client PROPERTIES LINKER_LANGUAGE CXX)
add_test(NAME c_full_client
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/c_client/full_roundtrip.sh
                 $<TARGET_FILE:microreyes_c_full_client> $<TARGET_FILE:microreyes-render>
                 ${CMAKE_CURRENT_SOURCE_DIR}/c_client/ri_full_client.rib
                 ${CMAKE_CURRENT_BINARY_DIR}/c_full_client)

# Both clients against the installed header and library only: the build
# installed into a prefix inside the build folder, each client compiled
# there by the C compiler alone (as a user would) and run.
set(c_client_flags)
if(MICROREYES_SANITIZE)
  # the installed objects are instrumented; the client links the runtimes
  set(c_client_flags -fsanitize=address,undefined)
endif()
add_test(NAME c_client_installed
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/c_client_installed/prefix
                 -DCC=${CMAKE_C_COMPILER} "-DCFLAGS=${c_client_flags}"
                 -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DRENDER=$<TARGET_FILE:microreyes-render>
                 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/c_client_installed/work
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/c_client/installed.cmake)

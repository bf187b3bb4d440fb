# A client of include/ri.h compiled as C, checking the RIB text of its job.
add_executable(microreyes_c_client ${CMAKE_CURRENT_SOURCE_DIR}/c_client/ri_client.c)
target_link_libraries(microreyes_c_client PRIVATE microreyes)
# the library is C++, so the C++ driver links the program
set_target_properties(microreyes_c_client PROPERTIES LINKER_LANGUAGE CXX)
add_test(NAME c_client
         COMMAND microreyes_c_client ${CMAKE_CURRENT_BINARY_DIR}/c_client.rib)

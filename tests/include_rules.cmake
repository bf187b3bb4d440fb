# The include rules of src/ (tools/check_includes.cmake): the tree as it is,
# and small trees of each kind of offence, which the check must refuse.
add_test(NAME include_rules
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_SOURCE_DIR}/tools/check_includes.cmake)
add_test(NAME include_rules_offences
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/include_rules
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/include_rules_test.cmake)

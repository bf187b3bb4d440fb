# The C clients built as a user of the installed system builds them: the build
# installed into a prefix of its own, each client compiled as C with that
# prefix's include/ and lib/ only, then run (the full client through its RIB
# round trip).
# cmake -DBUILD_DIR= -DPREFIX= -DCC= [-DCFLAGS=a;b] -DSOURCE_DIR= -DRENDER= -DWORKDIR= -P installed.cmake
foreach(var BUILD_DIR PREFIX CC SOURCE_DIR RENDER WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "installed.cmake needs -D${var}=")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
run("the install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(f include/ri.h lib/libmicroreyes.a)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "the install did not write ${PREFIX}/${f}")
  endif()
endforeach()

set(c_client ${SOURCE_DIR}/tests/c_client)
foreach(client ri_client ri_full_client)
  run("compiling ${client}.c" ${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${CFLAGS}
      ${c_client}/${client}.c -I${PREFIX}/include -L${PREFIX}/lib -lmicroreyes -lstdc++ -lm
      -o ${WORKDIR}/${client})
endforeach()
run("ri_client" ${WORKDIR}/ri_client ${WORKDIR}/ri_client.rib)
run("the full client's round trip" sh ${c_client}/full_roundtrip.sh ${WORKDIR}/ri_full_client
    ${RENDER} ${c_client}/ri_full_client.rib ${WORKDIR}/full)
message(STATUS "both clients built against ${PREFIX} and ran")

# The include check on small trees: each case writes its files, runs
# tools/check_includes.cmake on them and compares the verdict and the
# offenders it names.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -P include_rules_test.cmake

set(failures 0)

# include_case(name PASS|FAIL expected-lines... FILES path text path text ...)
# Every expected line must be in the output, and a failing tree must name
# as many offenders as are expected.
function(include_case name verdict)
  cmake_parse_arguments(C "" "" "EXPECT;ABSENT;FILES" ${ARGN})
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  list(LENGTH C_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET C_FILES ${i} path)
    list(GET C_FILES ${j} text)
    file(WRITE "${root}/${path}" "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root}
                          -P ${SOURCE_DIR}/tools/check_includes.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  set(bad "")
  if(verdict STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(bad "refused a clean tree")
  elseif(verdict STREQUAL "FAIL" AND rc EQUAL 0)
    set(bad "passed a tree with offenders")
  endif()
  foreach(line IN LISTS C_EXPECT)
    string(FIND "${all}" "${line}\n" at)
    if(at EQUAL -1)
      set(bad "${bad} [missing: ${line}]")
    endif()
  endforeach()
  foreach(line IN LISTS C_ABSENT)
    string(FIND "${all}" "${line}" at)
    if(NOT at EQUAL -1)
      set(bad "${bad} [should not name: ${line}]")
    endif()
  endforeach()
  if(verdict STREQUAL "FAIL")
    list(LENGTH C_EXPECT want)
    string(REGEX MATCH "([0-9]+) offender" _ "${all}")
    if(NOT CMAKE_MATCH_1 EQUAL want)
      set(bad "${bad} [${CMAKE_MATCH_1} offenders, expected ${want}]")
    endif()
  endif()
  if(bad)
    message("FAIL ${name}: ${bad}\n${all}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  else()
    message("ok   ${name}")
  endif()
endfunction()

# a header and its source file are one module; lower layers may be included,
# and so may a folder of the same layer; quoted names outside the tree are
# not the tree's
include_case(clean PASS
  FILES src/core/a.h "#pragma once\n"
        src/core/a.cpp "#include \"core/a.h\"\n#include \"stdio.h\"\n"
        src/math/m.h "#include \"core/a.h\"\n"
        src/ri/r.h "#include \"ri.h\"\n#include \"math/m.h\"\n"
        src/ri/r.cpp "#include \"ri/r.h\"\n#include \"scene/s.h\"\n"
        src/scene/s.h "#include \"core/a.h\"\n"
        src/scene/s.cpp "#include \"ri/t.h\"\n"
        src/ri/t.h "#pragma once\n"
        src/board/sim/bus.cpp "#include \"board/hw.h\"\n"
        src/board/hw.h "#pragma once\n"
        include/ri.h "#pragma once\n")

# B's source includes A's header and A's source B's header
include_case(two_modules FAIL
  EXPECT "circle: src/core/a -> src/core/b -> src/core/a"
  ABSENT "src/core/d ->"
  FILES src/core/a.h "#pragma once\n"
        src/core/a.cpp "#include \"core/a.h\"\n#include \"core/b.h\"\n"
        src/core/b.h "#pragma once\n"
        src/core/b.cpp "#include \"core/b.h\"\n#include \"core/a.h\"\n"
        src/core/d.cpp "#include \"core/a.h\"\n")

# a longer way round, through headers and sources of three folders
include_case(three_modules FAIL
  EXPECT "circle: src/board/d -> src/board/x -> src/board/s -> src/board/d"
  FILES src/board/x.h "#pragma once\n"
        src/board/x.cpp "#include \"board/x.h\"\n#include \"board/s.h\"\n"
        src/board/s.h "#pragma once\n"
        src/board/s.cpp "#include \"board/d.h\"\n"
        src/board/d.h "#include \"board/x.h\"\n")

# includes into a higher layer: base into the renderer, the simulated board
# into the runtime above its door
include_case(upward FAIL
  EXPECT "src/core/a.cpp includes src/render/r.h: layer 4 is above its layer 3"
         "src/core/b.cpp includes src/render/r.h: layer 4 is above its layer 3"
         "src/board/sim/exc.cpp includes src/board/xcpt.h: layer 2 is above its layer 1"
  FILES src/core/a.cpp "#include \"render/r.h\"\n"
        src/core/b.cpp "#include <stdio.h>\n#include <render/r.h>\n"
        src/render/r.h "#pragma once\n"
        src/board/xcpt.h "#include \"board/hw.h\"\n"
        src/board/hw.h "#pragma once\n"
        src/board/sim/exc.cpp "#include \"board/hw.h\"\n#include \"board/xcpt.h\"\n")

# the simulated board is below the renderer, and still only the host's
include_case(behind_the_door FAIL
  EXPECT "src/image/i.cpp includes src/board/sim/sim.h: behind the door, only for src/board/sim/ src/board/host/ src/host/ src/emu/"
  FILES src/image/i.cpp "#include \"board/hw.h\"\n#include \"board/sim/sim.h\"\n"
        src/board/hw.h "#pragma once\n"
        src/board/sim/sim.h "#include \"board/hw.h\"\n"
        src/host/h.cpp "#include \"board/sim/sim.h\"\n"
        src/emu/e.cpp "#include \"board/sim/sim.h\"\n")

# a folder the table does not name
include_case(no_layer FAIL
  EXPECT "src/newpart/n.cpp: no layer (add its folder to LAYERS in tools/check_includes.cmake)"
  FILES src/core/a.h "#pragma once\n"
        src/newpart/n.cpp "#include \"core/a.h\"\n")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the include check failed")
endif()

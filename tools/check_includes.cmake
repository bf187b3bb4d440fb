# The include rules of src/ (docs/architecture.md, "The layers"):
# - no file includes a header of a higher layer;
# - no circle between modules, a module being a header and its source file
#   (src/a/x.h and src/a/x.cpp) taken as one;
# - what lies behind the door (the simulated board) is included only by the
#   host's own folders.
# Reads every #include of src/ that names a file of the tree ("..." or
# <...>), prints each offender, fails when there is one.
#
#   cmake -DROOT=<tree> -P tools/check_includes.cmake
#
# ROOT holds src/ and include/ (the tree's root; a test gives a tree of its
# own). A file no entry of the table below covers is an offender too, so
# that a new folder is given its layer.

if(NOT ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# Layer by path, the most specific entry winning; a higher number is a
# higher layer. The bands of the drawing in docs/architecture.md, the door
# (hw.h, regs.h, platform.h, xcpt_frame.h) at the bottom: the simulated board
# and the board's start-up implement it, the runtime calls through it.
set(LAYERS
  "7 src/board/start/"          # the board image's start-up and main
  "6 src/host/"                 # host only
  "6 src/emu/"
  "5 src/demo/"                 # clients of the Ri calls
  "5 src/rib/riblexer"
  "5 src/rib/ribreader"
  "5 src/rib/ribtarget"
  "4 src/ri/"                   # the Ri layer and the renderer
  "4 src/rib/"
  "4 src/render/"
  "4 src/scene/"
  "4 src/grid/"
  "4 src/image/"
  "3 src/core/"                 # base
  "3 src/math/"
  "3 include/"
  "2 src/board/"                # the board runtime, and host/ its start-up on the host
  "1 src/board/sim/"            # behind the door, on the host
  "0 src/board/hw.h"            # the door
  "0 src/board/regs.h"
  "0 src/board/platform.h"
  "0 src/board/xcpt_frame.h")

# What lies behind the door is host-only and seen only by the host's own
# folders, whatever their layer: "sealed prefix = folders that may include it".
set(SEALED
  "src/board/sim/ = src/board/sim/ src/board/host/ src/host/ src/emu/")

set(problems "")

# LAYER_<file>: the layer of a path relative to ROOT, or "" without an entry.
function(layer_of path out)
  set(best_len -1)
  set(best "")
  foreach(entry IN LISTS LAYERS)
    string(REGEX MATCH "^([0-9]+) (.*)$" _ "${entry}")
    set(n ${CMAKE_MATCH_1})
    set(prefix ${CMAKE_MATCH_2})
    string(LENGTH "${prefix}" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    if(head STREQUAL prefix AND len GREATER best_len)
      set(best_len ${len})
      set(best ${n})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# the module of a file: its path without the extension
function(module_of path out)
  string(REGEX REPLACE "\\.[^./]*$" "" m "${path}")
  set(${out} "${m}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}"
  "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/src/*.S" "${ROOT}/include/*.h")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "check_includes: no sources under ${ROOT}/src")
endif()

set(modules "")
foreach(f IN LISTS files)
  layer_of("${f}" lf)
  if(lf STREQUAL "")
    list(APPEND problems "${f}: no layer (add its folder to LAYERS in tools/check_includes.cmake)")
    continue()
  endif()
  module_of("${f}" mf)
  string(MAKE_C_IDENTIFIER "${mf}" idf)
  list(APPEND modules "${mf}")
  get_filename_component(dir "${f}" DIRECTORY)
  file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "include[ \t]*([\"<])([^\">]+)[\">]" _ "${line}")
    set(name "${CMAKE_MATCH_2}")
    # the include paths: src/, include/, then (for "...") the file's own folder
    set(candidates "src/${name}" "include/${name}")
    if(CMAKE_MATCH_1 STREQUAL "\"")
      list(APPEND candidates "${dir}/${name}")
    endif()
    set(target "")
    foreach(candidate IN LISTS candidates)
      if(target STREQUAL "" AND EXISTS "${ROOT}/${candidate}"
         AND NOT IS_DIRECTORY "${ROOT}/${candidate}")
        set(target "${candidate}")
      endif()
    endforeach()
    if(target STREQUAL "")
      continue() # not a file of the tree (a system header)
    endif()
    layer_of("${target}" lt)
    if(NOT lt STREQUAL "" AND lt GREATER lf)
      list(APPEND problems "${f} includes ${target}: layer ${lt} is above its layer ${lf}")
    endif()
    foreach(rule IN LISTS SEALED)
      string(REGEX MATCH "^([^ ]+) = (.*)$" _ "${rule}")
      set(sealed "${CMAKE_MATCH_1}")
      set(allowed "${CMAKE_MATCH_2}")
      string(FIND "${target}" "${sealed}" at_sealed)
      if(at_sealed EQUAL 0)
        set(may FALSE)
        string(REPLACE " " ";" allowed_list "${allowed}")
        foreach(a IN LISTS allowed_list)
          string(FIND "${f}" "${a}" at_a)
          if(at_a EQUAL 0)
            set(may TRUE)
          endif()
        endforeach()
        if(NOT may)
          list(APPEND problems "${f} includes ${target}: behind the door, only for ${allowed}")
        endif()
      endif()
    endforeach()
    module_of("${target}" mt)
    if(NOT mt STREQUAL mf)
      list(APPEND OUT_${idf} "${mt}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES modules)
foreach(m IN LISTS modules)
  string(MAKE_C_IDENTIFIER "${m}" id)
  if(DEFINED OUT_${id})
    list(REMOVE_DUPLICATES OUT_${id})
  endif()
endforeach()

# Circles: drop every module that includes nothing left, until none can go;
# what stays lies on a circle or leads to one.
set(left ${modules})
set(changed TRUE)
while(changed)
  set(changed FALSE)
  set(next "")
  foreach(m IN LISTS left)
    string(MAKE_C_IDENTIFIER "${m}" id)
    set(keep FALSE)
    foreach(t IN LISTS OUT_${id})
      list(FIND left "${t}" at)
      if(at GREATER -1)
        set(keep TRUE)
        break()
      endif()
    endforeach()
    if(keep)
      list(APPEND next "${m}")
    else()
      set(changed TRUE)
    endif()
  endforeach()
  set(left ${next})
endwhile()

# For each module left, the shortest way back to itself (breadth first), once
# per set of modules.
set(seen_circles "")
foreach(start IN LISTS left)
  string(MAKE_C_IDENTIFIER "${start}" sid)
  set(frontier "${start}")
  set(visited "${start}")
  unset(FROM_${sid})
  set(found FALSE)
  while(frontier AND NOT found)
    set(next_frontier "")
    foreach(m IN LISTS frontier)
      string(MAKE_C_IDENTIFIER "${m}" id)
      foreach(t IN LISTS OUT_${id})
        if(t STREQUAL start)
          set(found TRUE)
          set(last "${m}")
          break()
        endif()
        list(FIND visited "${t}" at)
        list(FIND left "${t}" in_left)
        if(at EQUAL -1 AND in_left GREATER -1)
          list(APPEND visited "${t}")
          string(MAKE_C_IDENTIFIER "${t}" tid)
          set(FROM_${tid} "${m}")
          list(APPEND next_frontier "${t}")
        endif()
      endforeach()
      if(found)
        break()
      endif()
    endforeach()
    set(frontier ${next_frontier})
  endwhile()
  if(NOT found)
    continue() # leads to a circle without lying on one
  endif()
  set(path "${start}")
  set(m "${last}")
  while(NOT m STREQUAL start)
    list(INSERT path 1 "${m}")
    string(MAKE_C_IDENTIFIER "${m}" id)
    set(m "${FROM_${id}}")
  endwhile()
  set(key ${path})
  list(SORT key)
  string(JOIN "," key ${key})
  list(FIND seen_circles "${key}" at)
  if(at EQUAL -1)
    list(APPEND seen_circles "${key}")
    string(JOIN " -> " text ${path} ${start})
    list(APPEND problems "circle: ${text}")
  endif()
  foreach(m IN LISTS visited)
    string(MAKE_C_IDENTIFIER "${m}" id)
    unset(FROM_${id})
  endforeach()
endforeach()

list(LENGTH files nfiles)
if(problems)
  list(LENGTH problems n)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  message(FATAL_ERROR "check_includes: ${n} offender(s) in ${nfiles} files")
endif()
message("check_includes: ${nfiles} files, no circle, no include into a higher layer")

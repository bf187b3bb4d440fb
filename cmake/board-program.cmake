# Board programs: any client of include/ri.h, or any program on the board
# runtime, cross-compiled for the MIPS-I board (toolchain
# cmake/mips-board.cmake) with the start-up, the runtime, newlib and the
# soft-float routines of tools/build-board-libs.sh, and checked after linking
# for instructions outside MIPS-I and floating point.
#
# In this tree the board build (preset `board`) includes it; a program of your
# own includes it from its own CMakeLists.txt (see examples/board-hello):
#   include(${MICROREYES_DIR}/cmake/board-program.cmake)
#   microreyes_add_board_program(my-program main.cpp)
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
enable_language(ASM)

set(MICROREYES_BOARD_LIBS ${MICROREYES_ROOT}/build/board-libs CACHE PATH
    "Prefix of the board's newlib and soft-float libraries (built when missing)")
execute_process(COMMAND ${MICROREYES_ROOT}/tools/build-board-libs.sh ${MICROREYES_BOARD_LIBS}
                RESULT_VARIABLE _board_libs_rc)
if(NOT _board_libs_rc EQUAL 0)
  message(FATAL_ERROR "tools/build-board-libs.sh failed (${_board_libs_rc})")
endif()

# the compiler's own freestanding headers and the C++ library's headers; the
# C library is newlib's, never the Linux target's glibc
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE _board_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
                OUTPUT_VARIABLE _board_gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_board_cxx_include /usr/${MICROREYES_BOARD_CROSS}/include/c++/${_board_gcc_version})
if(NOT EXISTS ${_board_cxx_include}/cstdint)
  message(FATAL_ERROR "no C++ headers at ${_board_cxx_include} (package g++-mips-linux-gnu)")
endif()

set(MICROREYES_BOARD_FLAGS
    -march=mips1 -EB -msoft-float -mno-abicalls -fno-pic -G0
    # a Linux cross compiler: the board is no Linux
    -U__linux__ -U__linux -Ulinux -U__gnu_linux__ -U__unix__ -U__unix -Uunix)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
# results depend on the order of floating-point operations: no contraction
add_compile_options(-ffp-contract=off -fno-fast-math)
# the sources' paths (__FILE__) as the same wherever the trees are checked out
add_compile_options(${MICROREYES_BOARD_FLAGS} -nostdinc
                    -ffile-prefix-map=${MICROREYES_ROOT}/= -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)
# as options, not include directories: CMake leaves out the compiler's
# implicit ones, which -nostdinc has just removed
foreach(_dir ${_board_cxx_include} ${_board_cxx_include}/${MICROREYES_BOARD_CROSS}
        ${MICROREYES_ROOT}/src/board/start/include ${_board_gcc_include}
        ${MICROREYES_BOARD_LIBS}/include)
  add_compile_options("SHELL:-isystem ${_dir}")
endforeach()

# The folders' source lists of cmake/sources.cmake but the simulated board,
# the emulator and the host's output; the board-only start-up is linked into
# each program below.
set(MICROREYES_BOARD_IMAGE_SOURCES
    ${MICROREYES_CORE_SOURCES} ${MICROREYES_MATH_SOURCES} ${MICROREYES_RI_SOURCES}
    ${MICROREYES_SCENE_SOURCES} ${MICROREYES_GRID_SOURCES} ${MICROREYES_RENDER_SOURCES}
    ${MICROREYES_IMAGE_SOURCES} ${MICROREYES_RIB_WRITER_SOURCES} ${MICROREYES_RIB_READER_SOURCES}
    ${MICROREYES_DEMO_SOURCES} ${MICROREYES_BOARD_SOURCES})
# in the order of their paths, as the archive has always had its members
list(SORT MICROREYES_BOARD_IMAGE_SOURCES)
# The soft-float routines are objects of every program, not archive members:
# a member is only taken for a name still undefined when the archive is
# searched, so the C library's calls (strtod, printf) would otherwise get the
# compiler's routines in a program whose own code calls few of them.
add_library(microreyes_board_softfloat OBJECT ${MICROREYES_BOARD_SOFTFLOAT_SOURCES})
target_include_directories(microreyes_board_softfloat PRIVATE ${MICROREYES_ROOT}/src)
add_library(microreyes_board STATIC ${MICROREYES_BOARD_IMAGE_SOURCES})
target_include_directories(microreyes_board PUBLIC ${MICROREYES_ROOT}/include ${MICROREYES_ROOT}/src)

set(MICROREYES_BOARD_START
    ${MICROREYES_ROOT}/src/board/start/start.S ${MICROREYES_ROOT}/src/board/start/runtime.cpp
    ${MICROREYES_ROOT}/src/board/start/platform.cpp
    ${MICROREYES_ROOT}/src/board/start/syscalls_export.cpp)
set(MICROREYES_BOARD_LD ${MICROREYES_ROOT}/src/board/start/board.ld)

# the post-link check is a host program: the project's disassembler over the
# image's executable sections (its command line needs CLI11's headers)
find_program(MICROREYES_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(MICROREYES_IMAGECHECK ${CMAKE_BINARY_DIR}/host/microreyes-imagecheck)
add_custom_command(
  OUTPUT ${MICROREYES_IMAGECHECK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${MICROREYES_HOST_CXX} -std=c++20 -O1 -I${MICROREYES_ROOT}/src
          ${MICROREYES_ROOT}/apps/microreyes-imagecheck.cpp ${MICROREYES_ROOT}/src/board/disasm.cpp
          ${MICROREYES_ROOT}/src/host/cli.cpp ${MICROREYES_ROOT}/src/host/tool.cpp
          -o ${MICROREYES_IMAGECHECK}
  DEPENDS ${MICROREYES_ROOT}/apps/microreyes-imagecheck.cpp ${MICROREYES_ROOT}/src/board/disasm.cpp
          ${MICROREYES_ROOT}/src/board/disasm.h ${MICROREYES_ROOT}/src/host/cli.cpp
          ${MICROREYES_ROOT}/src/host/cli.h ${MICROREYES_ROOT}/src/host/exit_status.h
          ${MICROREYES_ROOT}/src/host/tool.cpp ${MICROREYES_ROOT}/src/host/tool.h
  COMMENT "host tool microreyes-imagecheck")
add_custom_target(microreyes_imagecheck DEPENDS ${MICROREYES_IMAGECHECK})

# A board program NAME.elf: start-up, runtime pieces, its own sources and the
# library, linked with nothing of the cross compiler's (no crt files, libgcc
# or libstdc++), with a link map NAME.map beside it.
function(microreyes_add_board_program name)
  add_executable(${name} ${MICROREYES_BOARD_START} $<TARGET_OBJECTS:microreyes_board_softfloat>
                 ${ARGN})
  # relinked when the linker script or a rebuilt library changes
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS
    "${MICROREYES_BOARD_LD};${MICROREYES_BOARD_LIBS}/lib/libc.a;${MICROREYES_BOARD_LIBS}/lib/libm.a;${MICROREYES_BOARD_LIBS}/lib/libboardgcc.a")
  target_link_options(${name} PRIVATE ${MICROREYES_BOARD_FLAGS} -nostdlib -static
                      -T ${MICROREYES_BOARD_LD} -Wl,--build-id=none -Wl,-Map=${name}.map)
  target_link_libraries(${name} PRIVATE
    -Wl,--start-group microreyes_board ${MICROREYES_BOARD_LIBS}/lib/libc.a
    ${MICROREYES_BOARD_LIBS}/lib/libm.a ${MICROREYES_BOARD_LIBS}/lib/libboardgcc.a -Wl,--end-group)
  add_dependencies(${name} microreyes_imagecheck)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${MICROREYES_IMAGECHECK} $<TARGET_FILE:${name}>
    COMMAND ${MICROREYES_BOARD_CROSS}-size $<TARGET_FILE:${name}>
    VERBATIM)
endfunction()

# The board image: the renderer, the Ri calls, the demo and the board runtime
# cross-compiled for the MIPS-I board (preset `board`, toolchain
# cmake/mips-board.cmake), plus the board test program. Both are linked
# against newlib and the soft-float routines of tools/build-board-libs.sh, and
# checked after linking for instructions outside MIPS-I and floating point.
enable_language(ASM)

set(MICROREYES_BOARD_LIBS ${CMAKE_SOURCE_DIR}/build/board-libs CACHE PATH
    "Prefix of the board's newlib and soft-float libraries (built when missing)")
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/build-board-libs.sh ${MICROREYES_BOARD_LIBS}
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
add_compile_options(${MICROREYES_BOARD_FLAGS} -nostdinc
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)
# as options, not include directories: CMake leaves out the compiler's
# implicit ones, which -nostdinc has just removed
foreach(_dir ${_board_cxx_include} ${_board_cxx_include}/${MICROREYES_BOARD_CROSS}
        ${CMAKE_SOURCE_DIR}/src/board/start/include ${_board_gcc_include}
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
target_include_directories(microreyes_board_softfloat PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_library(microreyes_board STATIC ${MICROREYES_BOARD_IMAGE_SOURCES})
target_include_directories(microreyes_board PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)

set(MICROREYES_BOARD_START
    ${CMAKE_SOURCE_DIR}/src/board/start/start.S ${CMAKE_SOURCE_DIR}/src/board/start/runtime.cpp
    ${CMAKE_SOURCE_DIR}/src/board/start/platform.cpp
    ${CMAKE_SOURCE_DIR}/src/board/start/syscalls_export.cpp)
set(MICROREYES_BOARD_LD ${CMAKE_SOURCE_DIR}/src/board/start/board.ld)

# the post-link check is a host program: the project's disassembler over the
# image's executable sections
find_program(MICROREYES_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(MICROREYES_IMAGECHECK ${CMAKE_BINARY_DIR}/host/microreyes-imagecheck)
add_custom_command(
  OUTPUT ${MICROREYES_IMAGECHECK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${MICROREYES_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src
          ${CMAKE_SOURCE_DIR}/apps/microreyes-imagecheck.cpp ${CMAKE_SOURCE_DIR}/src/board/disasm.cpp
          -o ${MICROREYES_IMAGECHECK}
  DEPENDS ${CMAKE_SOURCE_DIR}/apps/microreyes-imagecheck.cpp ${CMAKE_SOURCE_DIR}/src/board/disasm.cpp
          ${CMAKE_SOURCE_DIR}/src/board/disasm.h
  COMMENT "host tool microreyes-imagecheck")
add_custom_target(microreyes_imagecheck DEPENDS ${MICROREYES_IMAGECHECK})

# A board program: start-up, runtime pieces, its own sources and the library,
# linked with nothing of the cross compiler's (no crt files, libgcc or
# libstdc++).
function(microreyes_board_program name)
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

microreyes_board_program(microreyes-board ${CMAKE_SOURCE_DIR}/src/board/start/main.cpp)
# the frame release also under its plain name, where the board emulator looks
# for it to capture the frame the screen shows
target_link_options(microreyes-board PRIVATE -Wl,--defsym=ImageFree=_Z9ImageFreeP5Image)
# the same demo drawn filled and lit
microreyes_board_program(microreyes-board-filled ${CMAKE_SOURCE_DIR}/src/board/start/main_filled.cpp)
target_link_options(microreyes-board-filled PRIVATE -Wl,--defsym=ImageFree=_Z9ImageFreeP5Image)
microreyes_board_program(board-test ${CMAKE_SOURCE_DIR}/tests/board/image/board_program.cpp
                         ${CMAKE_SOURCE_DIR}/tests/board/image/preserve.S)

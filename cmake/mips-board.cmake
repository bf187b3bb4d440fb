# Cross toolchain for the board image: Debian's mips-linux-gnu compilers used
# as bare-metal MIPS-I compilers. Nothing of the Linux target is used: no
# glibc headers, no crt files, no libgcc or libstdc++ of the cross compiler;
# newlib and the soft-float routines come from tools/build-board-libs.sh.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(MICROREYES_BOARD_CROSS mips-linux-gnu)
find_program(MICROREYES_BOARD_CC ${MICROREYES_BOARD_CROSS}-gcc)
find_program(MICROREYES_BOARD_CXX ${MICROREYES_BOARD_CROSS}-g++)
if(NOT MICROREYES_BOARD_CC OR NOT MICROREYES_BOARD_CXX)
  message(FATAL_ERROR "The board build needs the Debian packages gcc-mips-linux-gnu "
                      "g++-mips-linux-gnu binutils-mips-linux-gnu (apt-get install them, "
                      "or run tools/build-board-libs.sh as root)")
endif()
set(CMAKE_C_COMPILER ${MICROREYES_BOARD_CC})
set(CMAKE_CXX_COMPILER ${MICROREYES_BOARD_CXX})
set(CMAKE_ASM_COMPILER ${MICROREYES_BOARD_CC})
set(CMAKE_AR ${MICROREYES_BOARD_CROSS}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MICROREYES_BOARD_CROSS}-ranlib CACHE FILEPATH "")

# the compiler checks cannot link a program before the libraries exist
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(MICROREYES_BOARD ON CACHE BOOL "Build the board image" FORCE)

# MIPS test programs for the board emulator: tests/board/asm/*.S assembled
# with binutils' MIPS assembler and linked at 0x40000000 into tiny ELF
# images under tests/board/asm/ of the build folder. Without the tools
# (Debian's binutils-mips-linux-gnu, found in tests/CMakeLists.txt) the
# emulator's program tests skip.
set(MICROREYES_BOARD_ASM_DIR ${CMAKE_CURRENT_BINARY_DIR}/board/asm)
if(MIPS_AS AND MIPS_LD)
  file(GLOB MICROREYES_BOARD_ASM CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/board/asm/*.S)
  set(board_elfs)
  foreach(src ${MICROREYES_BOARD_ASM})
    get_filename_component(name ${src} NAME_WE)
    set(obj ${MICROREYES_BOARD_ASM_DIR}/${name}.o)
    set(elf ${MICROREYES_BOARD_ASM_DIR}/${name}.elf)
    add_custom_command(
      OUTPUT ${elf}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MICROREYES_BOARD_ASM_DIR}
      COMMAND ${MIPS_AS} -march=mips1 -EB -G0 -O0
              -I ${CMAKE_CURRENT_SOURCE_DIR}/board/asm -o ${obj} ${src}
      COMMAND ${MIPS_LD} -EB -T ${CMAKE_CURRENT_SOURCE_DIR}/board/asm/board.ld -o ${elf} ${obj}
      DEPENDS ${src} ${CMAKE_CURRENT_SOURCE_DIR}/board/asm/board.inc
              ${CMAKE_CURRENT_SOURCE_DIR}/board/asm/board.ld
      COMMENT "Assembling board test program ${name}"
      VERBATIM)
    list(APPEND board_elfs ${elf})
  endforeach()
  add_custom_target(board_asm_programs ALL DEPENDS ${board_elfs})
  add_dependencies(microreyes_tests board_asm_programs)
else()
  message(STATUS "mips-linux-gnu-as/ld not found (Debian package binutils-mips-linux-gnu): "
                 "the board emulator's program tests will be skipped")
endif()
if(NOT QEMU_MIPS)
  message(STATUS "qemu-mips not found (Debian package qemu-user): "
                 "the emulator's comparison with qemu will be skipped")
endif()
add_dependencies(microreyes_tests microreyes-emu)
target_compile_definitions(microreyes_tests PRIVATE
  MICROREYES_BOARD_ASM_DIR="${MICROREYES_BOARD_ASM_DIR}"
  MICROREYES_EMU_TOOL="$<TARGET_FILE:microreyes-emu>")

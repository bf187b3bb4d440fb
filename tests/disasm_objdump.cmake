# The disassembler tests run the host tool end to end and compare with
# binutils' MIPS objdump when it is installed (looked up at run time).
add_dependencies(microreyes_tests microreyes-disasm)
target_compile_definitions(microreyes_tests PRIVATE
  MICROREYES_DISASM_TOOL="$<TARGET_FILE:microreyes-disasm>")

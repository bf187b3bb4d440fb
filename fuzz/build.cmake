# `make fuzz`: builds the fuzz programs in their own tree (the fuzz preset:
# clang, libFuzzer, ASan and UBSan). Run as `cmake -DSOURCE_DIR=... -P`.
# Prints "skipped:" and succeeds when clang or libFuzzer is missing; the fuzz
# tests then skip.
find_program(FUZZ_CLANGXX NAMES clang++ clang++-14)
if(NOT FUZZ_CLANGXX)
  message("skipped: clang++ not found; the fuzz programs need clang and libFuzzer "
          "(Debian packages clang, libclang-rt-14-dev)")
  return()
endif()

# libFuzzer ships apart from the compiler; probe it with a one-line program
set(probe_dir ${SOURCE_DIR}/build/fuzz-probe)
file(MAKE_DIRECTORY ${probe_dir})
file(WRITE ${probe_dir}/probe.cpp
     "#include <cstddef>\n#include <cstdint>\n"
     "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
execute_process(COMMAND ${FUZZ_CLANGXX} -fsanitize=fuzzer ${probe_dir}/probe.cpp
                        -o ${probe_dir}/probe
                RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
  message("skipped: ${FUZZ_CLANGXX} cannot link with -fsanitize=fuzzer; "
          "install libFuzzer (Debian package libclang-rt-14-dev)")
  return()
endif()

foreach(step "--preset;fuzz" "--build;--preset;fuzz")
  execute_process(COMMAND ${CMAKE_COMMAND} ${step} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE step_result)
  if(NOT step_result EQUAL 0)
    message(FATAL_ERROR "cmake ${step} failed")
  endif()
endforeach()

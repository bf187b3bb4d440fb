# Test step: runs one fuzz program for a bounded number of inputs, starting
# from its seed corpus. New inputs go to a scratch folder, so the committed
# corpus stays as it is; a crash leaves its input there as crash-*, an input
# that takes more than 10 s as timeout-*.
# Run as `cmake -DSOURCE_DIR=... -DNAME=<name> -DRUNS=... -DSECONDS=... -P`.
set(program ${SOURCE_DIR}/build/fuzz/fuzz/${NAME}_fuzz)
if(DEFINED OPTIONAL_TOOLS AND NOT OPTIONAL_TOOLS)
  message("skipped: the build hides the optional tools (clang, libclang-rt-14-dev)")
  return()
endif()
if(NOT EXISTS ${program})
  message("skipped: ${program} was not built (`make fuzz`; it needs the Debian packages "
          "clang and libclang-rt-14-dev)")
  return()
endif()
set(scratch ${SOURCE_DIR}/build/fuzz/runs/${NAME})
# an optional dictionary of words the input is made of: fuzz/<name>.dict
set(dict)
if(EXISTS ${SOURCE_DIR}/fuzz/${NAME}.dict)
  set(dict -dict=${SOURCE_DIR}/fuzz/${NAME}.dict)
endif()
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
set(corpus)
if(IS_DIRECTORY ${SOURCE_DIR}/fuzz/corpus/${NAME})
  set(corpus ${SOURCE_DIR}/fuzz/corpus/${NAME})
endif()
execute_process(
  COMMAND ${program} -seed=1 -runs=${RUNS} -max_total_time=${SECONDS} -max_len=65536
          -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix=${scratch}/ ${dict}
          ${scratch} ${corpus}
  RESULT_VARIABLE run_result)
if(NOT run_result EQUAL 0)
  message(FATAL_ERROR "${NAME}_fuzz failed (${run_result}); its input is in ${scratch}")
endif()

# Runs the format check on a tree with one file clang-format would change and one it would not: the
# check must fail and name the first file only.
# Run with: cmake -DCHECK_SCRIPT=<CheckFormat.cmake> -DBAD_TREE=<folder> -DCLANG_FORMAT=<clang-format> -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${BAD_TREE} -DCLANG_FORMAT=${CLANG_FORMAT} -P ${CHECK_SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The format check passed an unformatted file:\n${out}")
endif()
string(FIND "${out}" "src/Unformatted.cpp" named)
string(FIND "${out}" "src/Formatted.cpp" passed)
if(named EQUAL -1 OR NOT passed EQUAL -1)
  message(FATAL_ERROR "The format check named the wrong files:\n${out}")
endif()

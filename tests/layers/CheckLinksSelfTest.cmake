# Runs the link check on a planted program that links Qt Gui beside one that does not: the check
# must fail and name the planted one only.
# Run with: cmake -DCHECK_SCRIPT=<CheckLinks.cmake> -DPLANTED=<file> -DCLEAN=<file> -DOBJDUMP=<objdump> -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} "-DBINARIES=${PLANTED}|${CLEAN}" -DOBJDUMP=${OBJDUMP} -P ${CHECK_SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The link check passed a program that links Qt Gui:\n${out}")
endif()
get_filename_component(planted_name "${PLANTED}" NAME)
get_filename_component(clean_name "${CLEAN}" NAME)
string(FIND "${out}" "${planted_name} links libQt6Gui" named)
string(FIND "${out}" "${clean_name} links" passed)
if(named EQUAL -1 OR NOT passed EQUAL -1)
  message(FATAL_ERROR "The link check named the wrong programs:\n${out}")
endif()

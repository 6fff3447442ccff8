# The layer check on a fixture tree: it must fail, name every forbidden
# include, and pass over the allowed ones beside them.
#   cmake -DSOURCE_DIR=<repo> -P check_layers_test.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/fixture -P ${SOURCE_DIR}/cmake/check_layers.cmake
  RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out2)
string(APPEND out "${out2}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with forbidden includes:\n${out}")
endif()
set(expected
  "format/host.cpp: #include \"cvb/refhost.h\" is not allowed in format/"
  "format/host.cpp: #include \"host/data/pool.h\" is not allowed in format/"
  "equations/upward.cpp: #include \"report/common/summary.h\" is not allowed in equations/"
  "report/convergence/cycle.cpp: #include \"report/optimization/optsum.h\" is not allowed in report/convergence/"
  "loop/layout.cpp: #include \"optimize/bobyqa/bobyqb.h\" is not allowed in loop/"
  "optimize/newfolder/orphan.cpp: folder optimize/newfolder has no layer rule"
  "python/binding.cpp: #include \"loop/drivers.h\" is not allowed in python/"
  "7 forbidden include")
foreach(e IN LISTS expected)
  string(FIND "${out}" "${e}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the layer check's output: ${e}\n--- output:\n${out}")
  endif()
endforeach()
foreach(allowed "allowed.cpp" "optbqa_layout.h" "report_host.h" "frame/slots.h" "runner/cases.h")
  string(FIND "${out}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check refused an allowed include (${allowed}):\n${out}")
  endif()
endforeach()

# Checks every quoted #include of the source folders against the layers:
# a folder includes its own headers and those of the folders its layer
# allows, nothing else. A folder of a checked root without a rule fails
# too, so that a new folder gets its layer before its first file.
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] -P check_layers.cmake
#
# The build runs it over the tree (target cvb_layers); a test runs it over
# a fixture tree with forbidden includes.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is not set")
endif()

# Include paths, as regular expressions over the quoted path.
set(cvb_public "cvb/((cvb|host|block_layout)\\.h|words\\.hpp)")  # what libcvb may see of include/cvb
set(base "frame/[^/]+|format/[^/]+|${cvb_public}")
# The slot layouts of libcvb's vectors: header-only, so the report writers,
# the loop and the runner read and fill the vectors by the kernels' own
# names without depending on the kernels' code.
set(layouts "(equations|optimize/complex|optimize/bobyqa|optimize/sqp|report/convergence)/[a-z0-9_]*_layout\\.h")
set(libcvb_folders "frame|format|equations|optimize/complex|optimize/bobyqa|optimize/sqp|report/common|report/convergence|report/optimization")

# folder=allowed includes (besides the folder's own headers)
set(rules
  "format=${cvb_public}"
  "frame=format/[^/]+|${cvb_public}"
  "equations=${base}"
  "optimize/complex=${base}"
  "optimize/bobyqa=${base}"
  "optimize/sqp=${base}"
  "report/common=${base}|${layouts}"
  "report/convergence=report/common/[^/]+|${base}|${layouts}"
  # The optimization writers call three pieces of the convergence report:
  # the name lines (CVB_CBKNMS2), the block status records (CVB_BLKSTS)
  # and the defined-variable table (CVB_DEFHIS).
  "report/optimization=report/common/[^/]+|report/convergence/(cbk|history)\\.h|${base}|${layouts}"
  "exports=(${libcvb_folders})/[^/]+|${cvb_public}"
  "include/cvb="
  "host=host/[^/]+/[^/]+|cvb/[^/]+"
  "loop=cvb/[^/]+|frame/(slots|info|values)\\.h|format/types\\.h|${layouts}"
  "runner=loop/[^/]+|host/[^/]+/[^/]+|cvb/[^/]+|frame/(slots|info)\\.h|format/types\\.h|${layouts}"
  # The Python bindings see what a user of libcvbloop and of the runner's
  # cases sees: the public headers and the runner's own, and what the
  # runner's reports read of a run.
  "python=cvb/[^/]+|runner/(cases|cli|report)\\.h|loop/kernel_vectors\\.h")
set(roots format frame equations optimize report exports include/cvb host loop runner python)

function(rule_of folder out)
  # host/<anything> shares the host's rule.
  string(REGEX REPLACE "^host/.*" "host" key "${folder}")
  foreach(r IN LISTS rules)
    string(FIND "${r}" "=" at)
    if(at EQUAL -1)
      continue()
    endif()
    string(SUBSTRING "${r}" 0 ${at} name)
    if(name STREQUAL key)
      math(EXPR from "${at} + 1")
      string(SUBSTRING "${r}" ${from} -1 allowed)
      set(${out} "${allowed}" PARENT_SCOPE)
      set(${out}_FOUND TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out}_FOUND FALSE PARENT_SCOPE)
endfunction()

set(violations 0)
set(report "")
foreach(root IN LISTS roots)
  if(NOT IS_DIRECTORY "${ROOT}/${root}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${root}/*.cpp" "${ROOT}/${root}/*.h"
       "${ROOT}/${root}/*.hpp")
  list(SORT files)
  foreach(f IN LISTS files)
    get_filename_component(folder "${f}" DIRECTORY)
    # Public headers live in include/cvb and are included as cvb/...
    set(own "${folder}")
    if(folder STREQUAL "include/cvb")
      set(own "cvb")
    endif()
    rule_of("${folder}" allowed)
    if(NOT allowed_FOUND)
      string(APPEND report "  ${f}: folder ${folder} has no layer rule\n")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    set(re "^(${own}/[^/]+")
    if(NOT allowed STREQUAL "")
      string(APPEND re "|${allowed}")
    endif()
    string(APPEND re ")$")
    file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      # A bare name is a header of the same folder.
      if(NOT inc MATCHES "/")
        continue()
      endif()
      if(NOT inc MATCHES "${re}")
        string(APPEND report "  ${f}: #include \"${inc}\" is not allowed in ${folder}/\n")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "layer check: ${violations} forbidden include(s) (rules in cmake/check_layers.cmake):\n${report}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()

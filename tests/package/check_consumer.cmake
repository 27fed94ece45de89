# Run by CTest with cmake -P. MODE=install installs the build tree at
# PZ_BUILD_DIR into WORK_DIR/prefix, checks the installed tree and runs the
# installed host program, then builds the consumer with find_package against
# the prefix; MODE=subdirectory builds the consumer with the source tree at
# PZ_SOURCE_DIR added as a subdirectory. Either way the consumer then runs.

# Runs a command; a failure stops the script with the command's output.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(step_error "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(consumer_args -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
  "-DCMAKE_SHARED_LINKER_FLAGS=${FLAGS}" "-DCMAKE_MODULE_LINKER_FLAGS=${FLAGS}")

if(MODE STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  run_step("installing" ${CMAKE_COMMAND} --install ${PZ_BUILD_DIR} --prefix ${prefix})

  # Public headers only: the host libraries' and the module's, without the
  # folders of headers only the libraries' own sources use, and no public
  # header reaches for one of those.
  file(GLOB include_dirs RELATIVE ${prefix}/include ${prefix}/include/*)
  if(NOT include_dirs STREQUAL "pzbase;pzdb;pzdyn")
    message(FATAL_ERROR "the installed include folder holds ${include_dirs}")
  endif()
  file(GLOB_RECURSE installed_headers ${prefix}/include/*.h)
  set(internal ${installed_headers})
  list(FILTER internal INCLUDE REGEX "/internal/")
  if(internal)
    message(FATAL_ERROR "internal headers were installed: ${internal}")
  endif()
  foreach(header ${installed_headers})
    file(STRINGS ${header} internal_includes REGEX "#include \"[a-z]+/internal/")
    if(internal_includes)
      message(FATAL_ERROR "${header} includes an internal header: ${internal_includes}")
    endif()
  endforeach()

  # The installed host program finds the installed module by itself.
  run_step("the installed pzhost" ${prefix}/${PZ_BINDIR}/pzhost)
  string(FIND "${step_error}" "loaded ${prefix}/${PZ_LIBDIR}/pzdyn.pzm " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed pzhost did not load the installed module:\n${step_error}")
  endif()

  list(APPEND consumer_args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
elseif(MODE STREQUAL "subdirectory")
  list(APPEND consumer_args -DPZDYN_SOURCE_DIR=${PZ_SOURCE_DIR})
else()
  message(FATAL_ERROR "MODE is install or subdirectory, not '${MODE}'")
endif()

run_step("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build
  ${consumer_args})
run_step("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target consumer)
run_step("running the consumer" ${WORK_DIR}/build/consumer)

# Run with cmake -P: installs the uWxUtils component of BUILD_DIR into a fresh
# prefix under WORK_DIR, then configures, builds and runs the consumer project
# beside this script against that prefix, with the compiler, generator and
# flags handed in by the test.
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${rc}):\n${out}")
  endif()
endfunction()

set(config_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()

set(prefix "${WORK_DIR}/prefix")
run_step("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --component uWxUtils
         ${config_args})
run_step("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
         "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
         "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
         "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
         "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
         "-DCMAKE_BUILD_TYPE=${CONFIG}"
         "-DCMAKE_PREFIX_PATH=${prefix}"
         -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run_step("${CMAKE_COMMAND}" --build "${WORK_DIR}/build" ${config_args})
run_step("${CTEST}" --test-dir "${WORK_DIR}/build" --output-on-failure ${config_args})

# Dependencies of a cross build (CMAKE_CROSSCOMPILING), such as the MinGW
# build for Windows. Debian packages GoogleTest and CLI11 for the build
# machine only, so:
# - GoogleTest is built here for the target from its sources (Debian's
#   googletest package), exposing the same targets as find_package(GTest);
# - CLI11 is header-only: its package configuration is found on the build
#   machine, and its headers are copied into this build folder, because the
#   configuration names the build machine's /usr/include, whose C library
#   headers must never reach the cross compiler.

set(WD2BREVLO_GOOGLETEST_SOURCE "/usr/src/googletest"
    CACHE PATH "GoogleTest's sources, built for the target in cross builds")

macro(wd2brevlo_googletest_from_source)
  if(NOT EXISTS "${WD2BREVLO_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest's sources are not in ${WD2BREVLO_GOOGLETEST_SOURCE} "
                        "(install Debian's googletest package, or set WD2BREVLO_GOOGLETEST_SOURCE)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${WD2BREVLO_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest"
                   EXCLUDE_FROM_ALL)
  # Our warnings, errors in CI, are for our code: GoogleTest's headers count
  # as system headers, as they do when installed.
  foreach(_wd2brevlo_gtest_target gtest gtest_main)
    set_target_properties(${_wd2brevlo_gtest_target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
      "$<TARGET_PROPERTY:${_wd2brevlo_gtest_target},INTERFACE_INCLUDE_DIRECTORIES>")
  endforeach()
  if(NOT TARGET GTest::gtest_main)  # defined by GoogleTest 1.11 and later
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endmacro()

macro(wd2brevlo_cli11_headers_only)
  find_package(CLI11 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  get_target_property(_wd2brevlo_cli11_include CLI11::CLI11 INTERFACE_INCLUDE_DIRECTORIES)
  file(COPY "${_wd2brevlo_cli11_include}/CLI" DESTINATION "${CMAKE_BINARY_DIR}/cli11/include")
  set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/cli11/include")
endmacro()


# Creates a Wine prefix of the tests while building (target: a build target
# that does it), and waits until Wine has finished with it. A fresh prefix
# takes Wine many seconds to set up; tests started meanwhile can stall for
# minutes.
function(wd2brevlo_add_wine_prefix target prefix)
  find_program(WD2BREVLO_WINESERVER NAMES wineserver REQUIRED)
  add_custom_command(
    OUTPUT "${prefix}.stamp"
    COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh" "${prefix}" wineboot --init
    COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${prefix}" "${WD2BREVLO_WINESERVER}" -w
    COMMAND "${CMAKE_COMMAND}" -E touch "${prefix}.stamp"
    COMMENT "Creating the Wine prefix ${prefix}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${prefix}.stamp")
endfunction()

# The prefix of the tests that run without a display, and one Wine server
# kept running there for the whole test run (cmake/wine-server.sh says why):
# the fixture WD2BREVLO_WINE_SERVER_FIXTURE, which every test program's
# tests require (wd2brevlo_discover_tests).
macro(wd2brevlo_prepare_wine_prefix)
  if(WD2BREVLO_WINEPREFIX)
    wd2brevlo_add_wine_prefix(wine_prefix "${WD2BREVLO_WINEPREFIX}")
    set(WD2BREVLO_WINE_SERVER_FIXTURE wine_server)
    foreach(_wd2brevlo_action start stop)
      add_test(NAME wine_server_${_wd2brevlo_action}
               COMMAND "${PROJECT_SOURCE_DIR}/cmake/wine-server.sh" ${_wd2brevlo_action}
                       "${WD2BREVLO_WINEPREFIX}")
    endforeach()
    # Without a display, as the tests run (cmake/run-under-wine.sh).
    set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine_server
                         ENVIRONMENT "DISPLAY=")
    set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_server)
  endif()
endmacro()

# Finds wxWidgets for Windows where scripts/build-wxmsw.sh installs it
# (the script names the folder), or in WD2BREVLO_WXMSW_PREFIX when given.
# Sets wxWidgets_FOUND and wxWidgets_LIBRARIES.
macro(wd2brevlo_find_wxmsw)
  set(WD2BREVLO_WXMSW_PREFIX "" CACHE PATH
      "wxWidgets for Windows; empty: where scripts/build-wxmsw.sh installs it")
  set(_wd2brevlo_wxmsw "${WD2BREVLO_WXMSW_PREFIX}")
  if(NOT _wd2brevlo_wxmsw)
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/build-wxmsw.sh" --print-prefix
                    OUTPUT_VARIABLE _wd2brevlo_wxmsw OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # A folder found before, for other build options, is not this one.
  string(FIND "${wxWidgets_DIR}" "${_wd2brevlo_wxmsw}/" _wd2brevlo_at)
  if(NOT _wd2brevlo_at EQUAL 0)
    unset(wxWidgets_DIR CACHE)
  endif()
  # A change of the build options names another folder: configure again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/scripts/wxmsw-options.txt")
  find_package(wxWidgets 3.2 CONFIG QUIET COMPONENTS core base
               PATHS "${_wd2brevlo_wxmsw}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endmacro()

# A test of Windows windows under Wine: COMMAND runs on a virtual screen of
# its own at DPI dots per inch (cmake/run-on-virtual-screen.sh), "wine"
# running its Windows programs, in a prefix of its own apart from the tests
# without a display. Tests of the same prefix run one at a time; with
# SECOND_PREFIX a test uses a second one, so that two long window tests,
# which mostly wait for Wine and the screen, run side by side. Window tests
# start before the others, which run beside them.
function(wd2brevlo_add_screen_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "SECOND_PREFIX" "NAME;DPI" "COMMAND")
  set(prefix "${CMAKE_BINARY_DIR}/wineprefix-screen")
  set(target wine_screen_prefix)
  if(arg_SECOND_PREFIX)
    string(APPEND prefix "-2")
    string(APPEND target "_2")
  endif()
  if(NOT TARGET ${target})
    wd2brevlo_add_wine_prefix(${target} "${prefix}")
  endif()
  add_test(NAME ${arg_NAME}
           COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-on-virtual-screen.sh" "${prefix}" ${arg_DPI}
                   ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK ${target} COST 1000)
endfunction()

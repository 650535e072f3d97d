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


# Creates the Wine prefix of the tests while building, and waits until Wine
# has finished with it. A fresh prefix takes Wine many seconds to set up;
# tests started meanwhile can stall for minutes.
macro(wd2brevlo_prepare_wine_prefix)
  if(WD2BREVLO_WINEPREFIX)
    find_program(WD2BREVLO_WINESERVER NAMES wineserver REQUIRED)
    set(_wd2brevlo_prefix_stamp "${CMAKE_BINARY_DIR}/wineprefix.stamp")
    add_custom_command(
      OUTPUT "${_wd2brevlo_prefix_stamp}"
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
      COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${WD2BREVLO_WINEPREFIX}"
              "${WD2BREVLO_WINESERVER}" -w
      COMMAND "${CMAKE_COMMAND}" -E touch "${_wd2brevlo_prefix_stamp}"
      COMMENT "Creating the Wine prefix that runs the tests"
      VERBATIM)
    add_custom_target(wine_prefix ALL DEPENDS "${_wd2brevlo_prefix_stamp}")
  endif()
endmacro()

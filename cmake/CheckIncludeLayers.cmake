# Checks that no source includes a header of a layer above its own.
#   cmake -D SOURCE_DIR=<tree> [-D EXPECT_VIOLATIONS=<n>] -P CheckIncludeLayers.cmake
# Each layer folder of SOURCE_DIR (with its tests) may not include from the
# folders listed for it. Without EXPECT_VIOLATIONS any violation fails; with
# it, exactly that many must be found (the check's own test).

set(forbidden_platform uWxUtils conversion cli ui app)
set(forbidden_uWxUtils platform conversion cli ui app)
set(forbidden_conversion cli ui app)
set(forbidden_cli ui app)
set(forbidden_ui cli app)

set(violations 0)
foreach(layer platform uWxUtils conversion cli ui)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.rc")
  string(REPLACE ";" "|" alternatives "${forbidden_${layer}}")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes
      REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${alternatives})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
      string(STRIP "${line}" line)
      message("${name}: ${layer} may not include this: ${line}")
      math(EXPR violations "${violations} + 1")
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECT_VIOLATIONS)
  if(NOT violations EQUAL EXPECT_VIOLATIONS)
    message(FATAL_ERROR "found ${violations} layer violations, expected ${EXPECT_VIOLATIONS}")
  endif()
elseif(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes cross the layers the wrong way")
endif()

# Writes the bytes of a file as a C++ array, so that a program can carry the
# file inside itself. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<array name> -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keep the header readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " bytes "${bytes}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${source_name} by EmbedFile.cmake; do not edit.\n"
  "#pragma once\n\n"
  "#include <cstddef>\n\n"
  "inline constexpr unsigned char ${NAME}[${size}] = {\n  ${bytes}\n};\n")
# Rewrite only on change, so that dependants rebuild only when they must.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

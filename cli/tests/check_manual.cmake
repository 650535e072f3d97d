cmake_minimum_required(VERSION 3.22)

# Checks that the manual page and --help name the same options: every
# option that --help prints (long and short) is named in the manual page,
# and every long option named in the manual page is one of --help.
#
#   cmake -D CLI=wd2brevlo-cli -D MANUAL=wd2brevlo-cli.1 [-D EXPECT=...] -P check_manual.cmake
#
# Fails when the options that differ are not EXPECT (default: none), a list
# such as "--gone;-x" that a deliberately wrong manual page gives. HELP_FILE
# in place of CLI takes the help text from a file.

if(HELP_FILE)
  file(READ "${HELP_FILE}" help)
else()
  execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} --help ended with ${status}")
  endif()
endif()
file(READ "${MANUAL}" manual)
# Without roff's comments; roff writes a minus as \-.
string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "\\1" manual "${manual}")
string(REPLACE "\\-" "-" manual "${manual}")

# The long options (--name) in text, sorted, each once.
function(long_options text result)
  string(REGEX MATCHALL "--[a-z][a-z-]*[a-z]" found "${text}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

long_options("${help}" help_long)
long_options("${manual}" manual_long)
if(NOT help_long)
  message(FATAL_ERROR "--help names no options:\n${help}")
endif()

set(differences "")
foreach(option IN LISTS help_long)
  if(NOT option IN_LIST manual_long)
    list(APPEND differences "${option}")
    message(STATUS "${option}: in --help, not in the manual page")
  endif()
endforeach()
foreach(option IN LISTS manual_long)
  if(NOT option IN_LIST help_long)
    list(APPEND differences "${option}")
    message(STATUS "${option}: in the manual page, not in --help")
  endif()
endforeach()
# A short option in --help is written before its long one ("-q,--quiet"),
# in the manual page as a word of its own.
string(REGEX MATCHALL "[ ,]-[a-zA-Z]," help_short "${help}")
foreach(option IN LISTS help_short)
  string(REGEX REPLACE "^[ ,](-[a-zA-Z]),$" "\\1" option "${option}")
  if(NOT manual MATCHES "(^|[^a-zA-Z-])${option}([^a-zA-Z-]|$)")
    list(APPEND differences "${option}")
    message(STATUS "${option}: in --help, not in the manual page")
  endif()
endforeach()

list(SORT differences)
list(SORT EXPECT)
if(NOT "${differences}" STREQUAL "${EXPECT}")
  message(FATAL_ERROR "the options that differ are \"${differences}\", not \"${EXPECT}\"")
endif()
list(LENGTH help_long count)
message(STATUS "--help names ${count} long options; the differences are as expected: \"${EXPECT}\"")

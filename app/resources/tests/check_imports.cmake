# Fails when an executable imports a DLL of the compiler's runtime
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, ...): the
# programs are shipped as single .exe files and must need only Windows' own
# DLLs.
#   cmake -DOBJDUMP=<objdump> -DEXECUTABLES=<a.exe;b.exe> -P check_imports.cmake
foreach(executable IN LISTS EXECUTABLES)
  execute_process(COMMAND "${OBJDUMP}" -p "${executable}" OUTPUT_VARIABLE headers
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${executable}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  if(NOT imports)
    message(FATAL_ERROR "${executable}: no imports found; is it a Windows executable?")
  endif()
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    message(STATUS "${executable}: ${dll}")
    if(dll MATCHES "^lib")
      message(FATAL_ERROR "${executable} needs ${dll}, a DLL of the compiler's runtime")
    endif()
  endforeach()
endforeach()

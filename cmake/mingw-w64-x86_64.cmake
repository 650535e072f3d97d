# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix). The -posix variants give std::thread and
# std::mutex. The runtime is linked statically, so the .exe files need no
# DLLs beyond those of Windows itself. Programs built here run under Wine
# when a build or a test runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WD2BREVLO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WD2BREVLO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WD2BREVLO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WD2BREVLO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only, never from the build
# machine's /usr/include or /usr/lib. Tools run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${WD2BREVLO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the tests, through a script that keeps it quiet and headless,
# in a Wine prefix of this build folder's own.
find_program(WD2BREVLO_WINE NAMES wine wine64)
if(WD2BREVLO_WINE)
  set(WD2BREVLO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh"
                                    "${WD2BREVLO_WINEPREFIX}")
endif()

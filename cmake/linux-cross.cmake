# Cross build for Linux on ARM with Debian's cross compilers
# (crossbuild-essential-arm64, crossbuild-essential-armhf), included by
# linux-aarch64.cmake and linux-armhf.cmake after they set
# WD2BREVLO_LINUX_TRIPLET and CMAKE_SYSTEM_PROCESSOR. Programs built here
# run under qemu-user when a build or a test runs them, with the target's
# libraries of its own architecture (libc6:arm64, libc6:armhf), as on the
# ARM machine itself.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${WD2BREVLO_LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WD2BREVLO_LINUX_TRIPLET}-g++)

# Libraries and headers come from the target's tree only, never from the
# build machine's /usr/include or /usr/lib. Tools run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${WD2BREVLO_LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Binfmt support may be missing (in a container it usually is): the tests
# call qemu themselves. qemu is given no -L: the programs then start with the
# loader and the libraries of the target's multiarch packages (/lib/ld-linux-*,
# /lib/<triplet>/), one glibc build, as installed on an ARM machine. The cross
# packages below /usr/<triplet> carry another build of glibc, whose loader
# with the multiarch libc cannot start a thread.
find_program(WD2BREVLO_QEMU NAMES ${WD2BREVLO_QEMU_NAME} ${WD2BREVLO_QEMU_NAME}-static)
if(WD2BREVLO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${WD2BREVLO_QEMU}")
endif()

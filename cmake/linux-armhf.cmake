# Cross build for 32-bit ARM Linux with hardware floating point (Debian's
# armhf: 32-bit Raspberry Pi OS); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(WD2BREVLO_LINUX_TRIPLET arm-linux-gnueabihf)
set(WD2BREVLO_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

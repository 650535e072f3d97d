# Cross build for 64-bit ARM Linux (Debian's arm64: 64-bit Raspberry Pi OS,
# ARM servers); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(WD2BREVLO_LINUX_TRIPLET aarch64-linux-gnu)
set(WD2BREVLO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

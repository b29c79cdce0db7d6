# Cross-builds for ARM64 Linux with Debian 11's aarch64-linux-gnu tool chain (cmake/Debian11.cmake).
# Tests run under qemu-user with Debian 11's ARM64 C library, as this machine's kernel may not start
# ARM64 programs by itself (binfmt_misc).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
set(VIREZIRIV_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/Debian11.cmake)

# GoogleTest built from Debian 11's sources by the cross compiler, as the Windows build does.
set(VIREZIRIV_GOOGLETEST ${VIREZIRIV_DEBIAN11}/root/usr/src/googletest)
if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
  find_program(VIREZIRIV_QEMU NAMES qemu-aarch64 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIREZIRIV_QEMU} -L ${VIREZIRIV_DEBIAN11}/aarch64)
endif()

# Builds for x86-64 Linux with Debian 11's g++ and C library (cmake/Debian11.cmake): the release
# binary, which needs no newer glibc than Debian 11's.
set(triplet x86_64-linux-gnu)
set(VIREZIRIV_DEBIAN_ARCH amd64)
include(${CMAKE_CURRENT_LIST_DIR}/Debian11.cmake)

# Shared by the Debian 11 tool chain files: the compiler and binary tools of the Debian 11 system that
# .ci/debian11-root makes, run on this machine's files through its `run` (its /usr in place of this
# machine's). What they build needs no newer glibc than Debian 11's, 2.31, and links in Debian 11's
# C++ run-time, built for that glibc. Expects `triplet`, the tool chain's GNU name.
#
# VIREZIRIV_DEBIAN11: the folder .ci/debian11-root made; build/debian11 of this source tree unless
# given, so that a second checkout can share the first one's.
if(NOT VIREZIRIV_DEBIAN11)
  get_filename_component(VIREZIRIV_DEBIAN11 ${CMAKE_CURRENT_LIST_DIR}/../build/debian11 ABSOLUTE)
endif()
set(VIREZIRIV_DEBIAN11 ${VIREZIRIV_DEBIAN11} CACHE PATH "The Debian 11 system of .ci/debian11-root")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIREZIRIV_DEBIAN11)
if(NOT EXISTS ${VIREZIRIV_DEBIAN11}/made)
  message(FATAL_ERROR "No Debian 11 system in ${VIREZIRIV_DEBIAN11}: make it with .ci/debian11-root (as root)")
endif()

# CMake finds ar, ranlib, strip, objcopy and the rest of the same name beside the compiler.
set(CMAKE_CXX_COMPILER ${VIREZIRIV_DEBIAN11}/bin/${triplet}-g++)
# Samba's client header, in the system for both tool chains (.ci/debian11-root), where the compiler
# sees it through `run`, at the system's /usr: found there, not on this machine.
if(NOT EXISTS ${VIREZIRIV_DEBIAN11}/root/usr/include/samba-4.0/libsmbclient.h)
  message(FATAL_ERROR "No libsmbclient.h in ${VIREZIRIV_DEBIAN11}: make the system again with .ci/debian11-root")
endif()
set(VIREZIRIV_SMBCLIENT_INCLUDE /usr/include/samba-4.0 CACHE PATH "libsmbclient.h's folder, as the compiler sees it")
# The .deb's dependencies, from Debian 11's symbol files (packaging/CPackOptions.cmake).
set(VIREZIRIV_SHLIBDEPS ${VIREZIRIV_DEBIAN11}/bin/run env DEB_HOST_ARCH=${VIREZIRIV_DEBIAN_ARCH} dpkg-shlibdeps)

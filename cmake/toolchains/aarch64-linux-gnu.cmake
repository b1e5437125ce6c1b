# Cross-building for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# :arm64 development packages (dpkg --add-architecture arm64). Programs built for the target run
# under qemu-aarch64 wherever the build runs them (the tests, the man pages' --help), with the
# target's libraries found in Debian's multiarch folders.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's headers and libraries are in the multiarch folders of the build machine's own
# root; the build machine's programs (pkg-config, help2man) are used as they are.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(TESSEL_QEMU_AARCH64 qemu-aarch64)
if(TESSEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSEL_QEMU_AARCH64})
endif()

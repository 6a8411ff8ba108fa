# Cross-building for 32-bit ARM with hardware floating point, with Debian's cross compiler and the armhf
# libraries of dpkg's multiarch (libsdl2-dev:armhf and so on). What the build runs itself (Python, nasm) stays a
# host program; what it builds runs under qemu-user.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes each argument whose passing changed in GCC 7.1, which matters only beside code of an older compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# The libraries and their pkg-config files are those of the armhf packages, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# CTest and gtest_discover_tests run every test executable through this. The loader and the run-time libraries
# are those of the armhf packages too (libc6:armhf and so on), where the host's root has them, so that the
# programs see the host's own root and not a sysroot in its place.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# Cross-compiling for 64-bit Windows with mingw-w64 on Debian. The posix-threads
# variant of the compiler is used: the win32-threads one has no std::mutex or std::thread.
#
# QUENVO_WINDOWS_DEPS names the prefix of the Windows dependencies that
# scripts/build-windows-deps.sh makes (Qt, libcurl, libzip, simdjson); Qt's build tools
# (moc, uic, rcc) are the host's, from Debian's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

if(NOT QUENVO_WINDOWS_DEPS AND DEFINED ENV{QUENVO_WINDOWS_DEPS})
  set(QUENVO_WINDOWS_DEPS $ENV{QUENVO_WINDOWS_DEPS})
endif()
# Checks that CMake compiles on the side see the same prefix.
set(ENV{QUENVO_WINDOWS_DEPS} "${QUENVO_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix} ${QUENVO_WINDOWS_DEPS})
if(QUENVO_WINDOWS_DEPS)
  list(APPEND CMAKE_PREFIX_PATH ${QUENVO_WINDOWS_DEPS})
  set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Qt's host packages")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

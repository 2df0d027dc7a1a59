# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs link statically, so they need no DLL beyond Windows' own, and
# the tests that run a Windows program run it through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The compilers of the POSIX thread model where Debian offers both models:
# GoogleTest needs std::mutex, which the win32 model's C++ library lacks. (The
# engine itself asks Windows directly and builds with either.)
set(TARN_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "MinGW-w64 tool name prefix")
find_program(CMAKE_C_COMPILER NAMES ${TARN_MINGW_PREFIX}-gcc-posix ${TARN_MINGW_PREFIX}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${TARN_MINGW_PREFIX}-g++-posix ${TARN_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TARN_MINGW_PREFIX}-windres)

# Libraries and headers of the target only, programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run their programs through Wine, and list a test program's cases when
# the tests run, not when it is built: building needs no Wine.
find_program(TARN_WINE NAMES wine wine64)
if(TARN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARN_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Cross-compiling the Windows products with Debian's MinGW-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The 32-bit build: cmake/mingw-w64-i686.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VIDSYN_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VIDSYN_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VIDSYN_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${VIDSYN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VIDSYN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The products need no runtime DLLs of the compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Cross-compiling the 32-bit Windows products with Debian's MinGW-w64 (package
# g++-mingw-w64-i686), for 32-bit programs on any Windows:
#   cmake -S . -B build-windows-32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VIDSYN_MINGW_PREFIX i686-w64-mingw32)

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

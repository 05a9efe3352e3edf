# Cross-compiles for Windows x64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64), the POSIX thread
# model so that std::thread and std::mutex exist. Everything is linked statically, so that the
# executables run under Wine or on Windows without MinGW's DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVARI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVARI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVARI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVARI_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only (zlib: libz-mingw-w64-dev); programs run
# on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVARI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

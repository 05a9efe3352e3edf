# Cross-compiles for Windows x64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64), the POSIX thread
# model so that std::thread and std::mutex exist. One toolchain file serves every cross build of
# the project: the box store's own check, the libraries of scripts/windows-build's prefix (Qt,
# the documents stack, poppler) and the application built on them.
#
#   ZELVARI_WIN_PREFIX         a folder of cross-built libraries searched before the MinGW tree
#                              (scripts/windows-build passes its cached prefix)
#   ZELVARI_WIN_STATIC_RUNTIME ON (default): libgcc, libstdc++ and winpthread are linked into each
#                              executable, which then runs without MinGW's DLLs beside it.
#                              OFF: they are DLLs shipped beside the executables, as the prefix's
#                              Qt and poppler DLLs need one shared C++ runtime with the program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVARI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVARI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVARI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVARI_MINGW_TRIPLE}-windres)

# try_compile projects see the toolchain file again; pass the two settings down to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVARI_WIN_PREFIX ZELVARI_WIN_STATIC_RUNTIME)

# Libraries and headers come from the prefix and the MinGW tree only (zlib: libz-mingw-w64-dev);
# programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVARI_MINGW_TRIPLE})
if(ZELVARI_WIN_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZELVARI_WIN_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED ZELVARI_WIN_STATIC_RUNTIME OR ZELVARI_WIN_STATIC_RUNTIME)
  set(ZLIB_USE_STATIC_LIBS ON)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

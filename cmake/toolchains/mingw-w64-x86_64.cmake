# Windows x86-64 by cross-build with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix): the posix
# thread model, so that std::thread and std::mutex work as on other systems. The programs are
# linked statically (the C++ runtime and winpthread included), so that they run from any folder
# without the toolchain's DLLs beside them. Tests and the scorer run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SEQUORA_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SEQUORA_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SEQUORA_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SEQUORA_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SEQUORA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# wine64 is Debian's wine for 64-bit programs; plain wine picks it by the program's format.
find_program(SEQUORA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SEQUORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SEQUORA_WINE})
endif()

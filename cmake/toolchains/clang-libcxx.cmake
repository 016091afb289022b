# clang with LLVM's C++ library (libc++) instead of GCC's: the closest this machine comes to the
# toolchain of macOS, which rejects what libstdc++ lets through (a missing include, a GNU-only
# extension).
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")

# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (the
# posix thread model, which has std::thread) and runs the results with wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TALVO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALVO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries built by scripts/install-windows-deps.sh come first, then the
# MinGW system folder (zlib).
set(TALVO_WINDOWS_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" CACHE PATH
    "Static Windows libraries built from source")
set(CMAKE_FIND_ROOT_PATH ${TALVO_WINDOWS_DEPS_PREFIX} /usr/${TALVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the executables need no DLL beyond Windows' own.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian puts wine64 outside PATH.
find_program(TALVO_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(TALVO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVO_WINE64})
endif()

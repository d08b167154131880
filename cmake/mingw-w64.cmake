# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the -posix
# compilers, whose runtime has std::thread and std::mutex). Programs are linked
# statically, so an .exe needs no DLL beside it, and run under Wine wherever
# CMake or CTest runs them (scripts/wine-run.sh, one Wine prefix per build
# folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VANTREL_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VANTREL_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# Look for libraries and headers only in the target's folders (and in the
# prefixes a build adds, e.g. libcurl's), programs only on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

get_filename_component(_vantrel_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_vantrel_root}/scripts/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wine-prefix")
unset(_vantrel_root)

# Cross-building the Qt-free Windows programs with MinGW-w64 on Debian (see the README's
# "Windows" section). Included by mingw-i686.cmake and mingw-x86_64.cmake, which set
# TARVO_MINGW_TRIPLET. The -posix compilers have std::thread; -static leaves no DLL to ship.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TARVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TARVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The header-only library of this machine (nlohmann-json) serves the Windows build too,
# but not the rest of /usr/include, which is the Linux C library's: link just it.
set(TARVO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(library nlohmann)
  if(EXISTS /usr/include/${library} AND NOT EXISTS ${TARVO_HOST_HEADERS}/${library})
    file(MAKE_DIRECTORY ${TARVO_HOST_HEADERS})
    file(CREATE_LINK /usr/include/${library} ${TARVO_HOST_HEADERS}/${library} SYMBOLIC)
  endif()
endforeach()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TARVO_HOST_HEADERS})

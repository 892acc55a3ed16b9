# The Windows programs cross-built with Debian's MinGW-w64 (bash scripts/tarvix.sh windows): static
# executables that need no DLL beyond the system's. The libraries are Debian's headers, compiled
# in (cmake/windows/).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
# The POSIX thread model: std::thread, which the grader runs its workers on.
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# GCC 12 warns wrongly inside libstdc++'s own string code at -O2 and above (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

foreach(package tomlplusplus nlohmann_json CLI11 pugixml)
    set(${package}_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "")
endforeach()

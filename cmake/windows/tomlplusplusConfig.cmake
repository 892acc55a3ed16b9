include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
if(NOT TARGET tomlplusplus::tomlplusplus)
    tarvix_windows_headers(tomlplusplus::tomlplusplus toml++)
    # Debian's build is a shared library; here the parser is compiled into the program.
    set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
        INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
endif()

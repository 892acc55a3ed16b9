include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
if(NOT TARGET CLI11::CLI11)
    tarvix_windows_headers(CLI11::CLI11 CLI)
endif()

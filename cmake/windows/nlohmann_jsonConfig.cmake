include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
if(NOT TARGET nlohmann_json::nlohmann_json)
    tarvix_windows_headers(nlohmann_json::nlohmann_json nlohmann)
endif()

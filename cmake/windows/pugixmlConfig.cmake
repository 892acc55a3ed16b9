# Debian's binary packages hold pugixml's headers and a Linux library, not its source: tarvix-grade
# is built for Windows when TARVIX_PUGIXML_SOURCE names the pugixml.cpp that goes with those
# headers (scripts/tarvix.sh takes it from Debian's source package).
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
set(TARVIX_PUGIXML_SOURCE "" CACHE FILEPATH "pugixml.cpp for the Windows build")
if(NOT TARVIX_PUGIXML_SOURCE OR NOT EXISTS "${TARVIX_PUGIXML_SOURCE}")
    set(pugixml_FOUND FALSE)
    set(pugixml_NOT_FOUND_MESSAGE "no pugixml source (TARVIX_PUGIXML_SOURCE)")
    return()
endif()
if(NOT TARGET pugixml::pugixml)
    tarvix_windows_headers(pugixml::pugixml pugixml.hpp pugiconfig.hpp)
    set_target_properties(pugixml::pugixml PROPERTIES INTERFACE_SOURCES "${TARVIX_PUGIXML_SOURCE}")
endif()

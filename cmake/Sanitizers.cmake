# Instrumented builds. TARVIX_SANITIZE builds everything, tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer, and any report ends the program with a failure. TARVIX_FUZZ adds the
# libFuzzer harnesses of fuzz/, which need clang; it turns the sanitizers on as well and gives every
# library the coverage instrumentation that the fuzzer steers by.
option(TARVIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVIX_FUZZ "Build the libFuzzer harnesses of fuzz/ (needs clang)" OFF)

if(TARVIX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARVIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(TARVIX_SANITIZE ON CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TARVIX_SANITIZE)
    if(MSVC)
        message(FATAL_ERROR "TARVIX_SANITIZE is for gcc and clang")
    endif()
    set(TARVIX_SANITIZER_FLAGS
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${TARVIX_SANITIZER_FLAGS})
    add_link_options(${TARVIX_SANITIZER_FLAGS})
endif()

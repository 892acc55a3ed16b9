# Installs the build into a temporary prefix and uses the installed programs as a teacher would:
# tarvix-run on an installed example image, and the installed assembler on an installed source.
# Arguments: BUILD_DIR, PREFIX, SOURCE_DIR.
foreach(argument BUILD_DIR PREFIX SOURCE_DIR)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "check_install.cmake needs -D${argument}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

if(WIN32)
    set(exe .exe)
endif()
set(examples "${PREFIX}/share/tarvix/examples")
foreach(file
        bin/tarvix${exe} bin/assembler${exe} bin/tarvix-run${exe} bin/tarvix-grade${exe}
        share/doc/tarvix/help.pdf share/doc/tarvix/scheda.pdf share/doc/tarvix/copyright
        share/applications/tarvix.desktop share/icons/hicolor/scalable/apps/tarvix.svg
        share/tarvix/examples/ciao.axx share/tarvix/examples/ciao.exx
        share/tarvix/examples/eco.input share/tarvix/examples/grading/esercitazione.toml)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The help button looks for the manual in ../share/doc/tarvix from the program's folder.
foreach(pdf help.pdf scheda.pdf)
    file(READ "${PREFIX}/share/doc/tarvix/${pdf}" head LIMIT 5)
    if(NOT head MATCHES "^%PDF-")
        message(FATAL_ERROR "the installed ${pdf} is not a PDF")
    endif()
endforeach()

# The installed image, as shipped.
execute_process(
    COMMAND "${PREFIX}/bin/tarvix-run" -n 1000000 "${examples}/ciao.exx"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors)
file(READ "${examples}/ciao.expected" expected)
string(REPLACE "\r\n" "\n" actual "${actual}")
string(REPLACE "\r\n" "\n" expected "${expected}")
if(NOT status EQUAL 0 OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "installed tarvix-run on ciao.exx: status ${status}\n${errors}\n"
                        "--- expected:\n${expected}\n--- actual:\n${actual}")
endif()

# An installed source through the installed assembler and runner, with its input.
execute_process(
    COMMAND "${CMAKE_COMMAND}"
        "-DASSEMBLER=${PREFIX}/bin/assembler${exe}"
        "-DRUNNER=${PREFIX}/bin/tarvix-run${exe}"
        -DEXAMPLE=eco
        "-DSOURCE_DIR=${examples}"
        "-DWORK_DIR=${PREFIX}/work"
        -P "${SOURCE_DIR}/examples/run_example.cmake"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "installed assembler and tarvix-run on eco.axx:\n${output}")
endif()
# The installed grading example through the installed tarvix-grade, run where a teacher runs it.
execute_process(
    COMMAND "${PREFIX}/bin/tarvix-grade${exe}" esercitazione.toml consegne/rossi consegne/verdi
        -o "${PREFIX}/grade-report"
    WORKING_DIRECTORY "${examples}/grading"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "rossi +9 +9 +30.00\nverdi +0 +9 +0.00\n"
   OR NOT EXISTS "${PREFIX}/grade-report/report.html")
    message(FATAL_ERROR "installed tarvix-grade on the grading example: status ${status}\n"
                        "${errors}\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

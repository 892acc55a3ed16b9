# Runs one example as the window would: the real assembler on the base name in the current
# directory, then tarvix-run on the image, whose output must equal EXAMPLE.expected.
# Arguments: ASSEMBLER, RUNNER, EXAMPLE, SOURCE_DIR, WORK_DIR.
foreach(argument ASSEMBLER RUNNER EXAMPLE SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "run_example.cmake needs -D${argument}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/${EXAMPLE}.axx" DESTINATION "${WORK_DIR}")

execute_process(
    COMMAND "${ASSEMBLER}" "${EXAMPLE}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "assembler ${EXAMPLE} ended with ${status}:\n${output}")
endif()
# The window reads the output back as lines each followed by CR LF: at most 36 characters.
string(REPLACE "\r\n" "\n" readBack "${output}")
string(REPLACE "\n" "\r\n" readBack "${readBack}")
string(LENGTH "${readBack}" length)
if(length GREATER 36)
    message(FATAL_ERROR "success output of ${length} characters, more than 36:\n${output}")
endif()
if(NOT EXISTS "${WORK_DIR}/${EXAMPLE}.exx")
    message(FATAL_ERROR "assembler ${EXAMPLE} wrote no ${EXAMPLE}.exx")
endif()

set(input)
if(EXISTS "${SOURCE_DIR}/${EXAMPLE}.input")
    set(input -f "${SOURCE_DIR}/${EXAMPLE}.input")
endif()
execute_process(
    COMMAND "${RUNNER}" ${input} -n 1000000 "${EXAMPLE}.exx"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "tarvix-run ${EXAMPLE}.exx ended with ${status} (3: no HALT):\n${errors}")
endif()

file(READ "${SOURCE_DIR}/${EXAMPLE}.expected" expected)
# Line ends are compared as lines, so that a checkout that converts them changes nothing.
string(REPLACE "\r\n" "\n" actual "${actual}")
string(REPLACE "\r\n" "\n" expected "${expected}")
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${EXAMPLE}: the output differs.\n--- expected:\n${expected}\n--- actual:\n${actual}")
endif()

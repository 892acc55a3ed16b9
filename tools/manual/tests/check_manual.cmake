# Arguments: PDFTOTEXT, MANUAL_TOOL, MANUAL_PDF, CHAPTERS (separated by |), WORK_DIR.
string(REPLACE "|" ";" CHAPTERS "${CHAPTERS}")

function(pdf_text pdf out)
    execute_process(COMMAND "${PDFTOTEXT}" -enc UTF-8 "${pdf}" -
        RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "pdftotext cannot read ${pdf}:\n${errors}")
    endif()
    # Headings may be broken over lines and pages: compare with single blanks.
    string(ASCII 12 formFeed)
    string(REPLACE "${formFeed}" " " text "${text}")
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
    # The layout joins fi and fl into one glyph; the text extracted keeps the ligature.
    string(REPLACE "ﬁ" "fi" text "${text}")
    string(REPLACE "ﬂ" "fl" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The built manual: every chapter's title, in the table of contents and at the chapter.
pdf_text("${MANUAL_PDF}" text)
list(LENGTH CHAPTERS count)
foreach(chapter IN LISTS CHAPTERS)
    file(STRINGS "${chapter}" lines LIMIT_COUNT 1 ENCODING UTF-8)
    string(REGEX REPLACE "^# +" "" title "${lines}")
    string(REGEX REPLACE "[ \t]+" " " title "${title}")
    string(FIND "${text}" "${title}" first)
    string(FIND "${text}" "${title}" last REVERSE)
    if(first EQUAL -1 OR first EQUAL last)
        message(FATAL_ERROR "help.pdf: the chapter \"${title}\" is not both in the contents and "
                            "in the text")
    endif()
endforeach()
string(TOUPPER "${text}" upper)  # the labels are set in small capitals
string(FIND "${upper}" "CAPITOLO ${count}" lastLabel)
if(lastLabel EQUAL -1)
    message(FATAL_ERROR "help.pdf: no \"Capitolo ${count}\" label")
endif()
string(FIND "${text}" "Immagine non disponibile" missing)
if(NOT missing EQUAL -1)
    message(FATAL_ERROR "help.pdf: a screenshot of the manual is missing")
endif()

# A missing picture leaves a note; a chapter without its title line stops the tool.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/uno.md" "# Primo\n\nTesto.\n\n![Una figura](assente.png)\n")
file(WRITE "${WORK_DIR}/due.md" "Senza titolo\n")
execute_process(COMMAND "${MANUAL_TOOL}" -o "${WORK_DIR}/out.pdf" "${WORK_DIR}/uno.md"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors MATCHES "assente.png")
    message(FATAL_ERROR "a missing picture: status ${status}, warnings:\n${errors}")
endif()
pdf_text("${WORK_DIR}/out.pdf" text)
if(NOT text MATCHES "Immagine non disponibile: assente.png")
    message(FATAL_ERROR "no note in place of the missing picture:\n${text}")
endif()
execute_process(COMMAND "${MANUAL_TOOL}" -o "${WORK_DIR}/bad.pdf" "${WORK_DIR}/uno.md"
        "${WORK_DIR}/due.md"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(status EQUAL 0 OR NOT errors MATCHES "due.md" OR EXISTS "${WORK_DIR}/bad.pdf")
    message(FATAL_ERROR "a chapter without a title: status ${status}, message:\n${errors}")
endif()

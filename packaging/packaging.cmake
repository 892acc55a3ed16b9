# Installation and the Debian package. `cmake --install` lays out:
#   bin/                       tarvix, assembler, tarvix-run, tarvix-grade
#   share/doc/tarvix/          help.pdf (the help button looks here, beside ../bin), scheda.pdf
#                              (the reference card, to print), copyright
#   share/tarvix/examples/     the teaching programs, their images and expected outputs, and in
#                              grading/ a suite for tarvix-grade with three students' folders
#   share/applications/        the menu entry
#   share/icons/hicolor/       the icon
if(CMAKE_CROSSCOMPILING)
    return()  # the Windows programs are packed by scripts/tarvix.sh windows
endif()
include(GNUInstallDirs)

set(TARVIX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvix)
set(TARVIX_EXAMPLES_DIR ${CMAKE_INSTALL_DATAROOTDIR}/tarvix/examples)

# The examples' images, assembled by the project's own assembler, so that a teacher can try
# tarvix-run before writing anything.
set(exampleImages)
foreach(example IN LISTS TARVIX_EXAMPLES)
    set(image ${CMAKE_BINARY_DIR}/share/tarvix/examples/${example}.exx)
    add_custom_command(
        OUTPUT ${image}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/tarvix/examples
        COMMAND assembler -o ${image} ${PROJECT_SOURCE_DIR}/examples/${example}.axx
        DEPENDS assembler ${PROJECT_SOURCE_DIR}/examples/${example}.axx
        COMMENT "Assembling the example ${example}"
        VERBATIM)
    list(APPEND exampleImages ${image})
    install(FILES ${PROJECT_SOURCE_DIR}/examples/${example}.axx
                  ${PROJECT_SOURCE_DIR}/examples/${example}.expected
                  ${image}
            DESTINATION ${TARVIX_EXAMPLES_DIR})
    if(EXISTS ${PROJECT_SOURCE_DIR}/examples/${example}.input)
        install(FILES ${PROJECT_SOURCE_DIR}/examples/${example}.input
                DESTINATION ${TARVIX_EXAMPLES_DIR})
    endif()
endforeach()
add_custom_target(tarvix_example_images ALL DEPENDS ${exampleImages})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/grading DESTINATION ${TARVIX_EXAMPLES_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${TARVIX_DOC_DIR})
if(TARVIX_BUILD_GUI)
    install(FILES ${TARVIX_MANUAL_PDF} ${TARVIX_CARD_PDF} DESTINATION ${TARVIX_DOC_DIR})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvix.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/glyphs/tarvix.svg
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

# A temporary prefix: the installed programs must work from where they land.
if(TARVIX_BUILD_TESTS AND TARVIX_BUILD_GUI)
    add_test(NAME installed_programs
        COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_BINARY_DIR}/install-check
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/packaging/check_install.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvix)
set(CPACK_PACKAGE_VENDOR "Tarvix")
set(CPACK_PACKAGE_CONTACT "Tarvix <tarvix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "teaching environment for the Tarvix 16-bit processor and its assembly language")
set(CPACK_PACKAGE_DESCRIPTION
    "Students write a program in the built-in editor, assemble it and watch the simulated machine
run it step by step or continuously: registers, flags, the memory listing and the input and
output buffers, with what the last instruction changed shown in colour. tarvix-run runs programs
headless; tarvix-grade grades a class's programs against a suite of tests and writes reports for
teachers and classroom CI. The interface and the manual are in Italian.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tarvix)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/tarvix")
# The libraries from what the programs link; the window also needs a platform plugin and Qt's
# Italian texts, and the help button a program that opens PDF files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "evince | okular | qpdfview | mupdf")
include(CPack)

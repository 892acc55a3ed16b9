/*
 * Runs the four dialog test classes in one QApplication and exits with 1 if any of them reports a
 * failure, else 0.
 */
#include <QApplication>

#include "dialogs_tests.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    failures += RunMessageDialogTests(argc, argv);
    failures += RunInputDialogTests(argc, argv);
    failures += RunAboutDialogTests(argc, argv);
    failures += RunGlyphTests(argc, argv);
    return failures == 0 ? 0 : 1;
}

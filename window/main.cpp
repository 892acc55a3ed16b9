/*
 * Starts the Qt application, builds the program object, shows its window and runs the event loop.
 * An exception that escapes is shown in an error box, and the process still returns 0.
 */
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "window/program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvix"));
    QApplication::setApplicationVersion(QStringLiteral("1.7"));
    try {
        // The dialogs stay hidden until shown.
        auto program = std::make_unique<tarvix::TarvixProgram>();
        program->form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

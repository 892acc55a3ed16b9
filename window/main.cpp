#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "window/main_form.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvix"));
    QApplication::setApplicationVersion(QStringLiteral("1.7"));
    try {
        // The one machine of the program, handed by reference to everything that reads it.
        auto state = std::make_unique<tarvix::MachineState>();
        // The windows in their order; the dialogs stay hidden until shown.
        tarvix::TAddrInput addrInput;
        tarvix::TDlgMsg dlgMsg;
        tarvix::TInputStringa inputStringa;
        tarvix::TAbout about;
        tarvix::TMainForm mainForm(*state, {addrInput, dlgMsg, inputStringa, about});
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

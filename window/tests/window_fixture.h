#pragma once

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "window/main_form.h"

namespace tarvix {

// Waits for the next modal dialog of type T and lets answer() deal with it, so that no test is
// left hanging on a dialog that nobody closes.
template <typename T = QDialog>
void AnswerNextModal(std::function<void(T*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            modal != nullptr && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

// The whole program as main() builds it, shown, with the start-up About box answered.
struct Program {
    Program() : form(state, {addrInput, dlgMsg, inputStringa, about}) {
        about.SetOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        AnswerNextModal<TAbout>([this](TAbout* modal) {
            ++aboutShown;
            modal->done(1);
        });
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(aboutShown, 1, 5000);
        QApplication::setActiveWindow(&form);
    }

    // An image file in a temporary folder.
    QString WriteImage(const QByteArray& content, const QString& name = "prog.exx") {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    MachineState state;
    TAddrInput addrInput;
    TDlgMsg dlgMsg;
    TInputStringa inputStringa;
    TAbout about;
    TMainForm form;
    QTemporaryDir dir;
    int aboutShown = 0;
    std::vector<QUrl> opened;
};

}  // namespace tarvix

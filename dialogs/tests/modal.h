#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tarvix::test {

// Runs `show`, which shows the dialog modally and returns its result, and runs `answer` on the
// dialog once it is the active modal window. If the dialog is not the modal window, or the answer
// leaves it open, it ends with -1, so no test is left waiting.
inline int RunAnswered(QDialog& dialog, const std::function<int()>& show,
                       const std::function<void(QDialog&)>& answer) {
    QTimer::singleShot(0, &dialog, [&dialog, &answer] {
        if (QApplication::activeModalWidget() != &dialog) {
            dialog.done(-1);
            return;
        }
        answer(dialog);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
        if (dialog.isVisible()) {
            dialog.done(-1);
        }
    });
    watchdog.start(3000);
    return show();
}

inline int ExecAnswered(QDialog& dialog, const std::function<void(QDialog&)>& answer) {
    return RunAnswered(
        dialog, [&dialog] { return dialog.exec(); }, answer);
}

// A keystroke where the user's would go: the dialog's focus widget, else the dialog.
inline void PressKey(QDialog& dialog, Qt::Key key) {
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}

}  // namespace tarvix::test

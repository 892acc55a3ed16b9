#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>

namespace tarvix {

// Waits for the next visible modal dialog of type T and lets act() deal with it, so that a
// program driven from outside never hangs on a dialog that nobody closes.
template <typename T = QWidget>
void WhenNextModal(std::function<void(T*)> act, int pollMs = 5) {
    auto* poll = new QTimer;
    poll->setInterval(pollMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            modal != nullptr && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

// Types path into a file dialog's name field, as a user does (selectFile() leaves a focused field
// alone), and accepts it. False when the widget is not a file dialog with its name field.
inline bool TypeFileName(QWidget* modal, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name = dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (name == nullptr) {
        return false;
    }
    // A file the dialog selected in its list once its folder had loaded wins over the typed name:
    // the selection goes first, all before the dialog can load anything more.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() != nullptr) {
            view->selectionModel()->clear();
        }
    }
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept is protected
    return true;
}

}  // namespace tarvix

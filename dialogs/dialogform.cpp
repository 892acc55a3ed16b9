#include "dialogs/dialogform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace tarvix {

TDialogForm::TDialogForm(QWidget* parent)
    : QDialog(parent, kModalDialogFlags | Qt::MSWindowsFixedSizeDialogHint) {
    setFont(DesignFont());
}

QFont TDialogForm::DesignFont() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

void TDialogForm::FormShow() {}

void TDialogForm::ConnectAnswerButtons(QAbstractButton* ok, QAbstractButton* cancel) {
    connect(ok, &QAbstractButton::clicked, this, &TDialogForm::AnswerOk);
    if (cancel) {
        connect(cancel, &QAbstractButton::clicked, this, &TDialogForm::AnswerCancel);
    }
    m_cancelButton = cancel;
}

void TDialogForm::AnswerOk() {
    done(ResultOk);
}

void TDialogForm::AnswerCancel() {
    done(ResultCancel);
}

// QDialog routes both Escape and the close box here; Escape is handled in keyPressEvent, so only
// the close box is left.
void TDialogForm::reject() {
    done(ResultClosed);
}

void TDialogForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);  // centres the dialog
}

void TDialogForm::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible()) {
            m_cancelButton->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarvix

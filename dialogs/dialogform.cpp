#include "dialogs/dialogform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace tarvix {

TDialogForm::TDialogForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setFont(DesignFont());
}

QFont TDialogForm::DesignFont() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

void TDialogForm::SetCancelButton(QAbstractButton* button) {
    m_cancelButton = button;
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

#pragma once

#include <QDialog>

class QAbstractButton;

namespace tarvix {

// Modal results of the dialogs. Callers treat ResultOk as yes and anything else as no.
inline constexpr int ResultOk = 1;
inline constexpr int ResultClosed = 2;  // the window's close box
inline constexpr int ResultCancel = 3;

// How every modal window of the program is framed: a title and a close box, no minimise or
// maximise buttons, which a window manager would otherwise add to a dialog that must be answered.
inline constexpr Qt::WindowFlags kModalDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A modal dialog with a fixed border. Enter presses the default button, Escape presses the cancel
// button while it is enabled and shown (and does nothing otherwise), the close box answers
// ResultClosed. The dialog is centred each time it is shown.
class TDialogForm : public QDialog {
    Q_OBJECT

public:
    explicit TDialogForm(QWidget* parent = nullptr);

    void reject() override;

protected:
    // Runs before every show and before the centring, so a dialog that sizes itself to its
    // content is centred with its new size. Does nothing unless a dialog needs it.
    virtual void FormShow();

    // The answer buttons: ok answers ResultOk, cancel ResultCancel and is the button Escape
    // presses. A dialog without a cancel button passes nullptr, and Escape does nothing there.
    void ConnectAnswerButtons(QAbstractButton* ok, QAbstractButton* cancel);
    void AnswerOk();
    void AnswerCancel();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The designed font: the system's family at 13 pixels, so the designed sizes fit.
    static QFont DesignFont();

private:
    QAbstractButton* m_cancelButton = nullptr;
};

}  // namespace tarvix

#pragma once

#include <QList>
#include <QPixmap>

#include "dialogs/dialogform.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tarvix {

// Every CR LF, LF CR, lone CR and lone LF becomes one line break ("\n"), so a "\n\r" pair in a
// message shows as one line break and "\n\r\n\r" leaves one empty line.
QString DisplayLineBreaks(const QString& text);

// The one dialog for warnings, confirmations and errors: a sign on the left, the message in bold
// red on the right, "Conferma" (1) and "Annulla" (3) or "Conferma" alone. Its height follows the
// wrapped message.
class TDlgMsg : public TDialogForm {
    Q_OBJECT

public:
    explicit TDlgMsg(QWidget* parent = nullptr);

    // The caller's steps in one: sets IconIndex and OkOnly, the text to headline + body, shows
    // the dialog modally and returns its result (1 Conferma or Enter, 3 Annulla or Escape,
    // 2 close box).
    int Show(int iconIndex, bool okOnly, const QString& headline, const QString& body);

    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* LaMsg = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QFrame* Bevel4 = nullptr;
    QList<QPixmap> ImageList1;  // 0 warning triangle, 1 no-entry, 2 stop sign

    bool OkOnly = false;
    int IconIndex = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateWidgets();
    void ConnectWidgets();
    void FormShow();
};

}  // namespace tarvix

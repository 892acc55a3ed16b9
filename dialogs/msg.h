#pragma once

#include <QList>
#include <QPixmap>

#include "dialogs/dialogform.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tarvix {

// Every CR LF, LF CR, lone CR and lone LF becomes one line break ("\n"), so a "\n\r" pair in a
// message shows as one line break and "\n\r\n\r" leaves one empty line.
QString DisplayLineBreaks(const QString& text);

// A message's file paths made to wrap only after a folder separator, never inside a folder or
// file name: a zero-width space follows each separator and a hyphen inside a path does not break.
// A path is a run of non-blank characters holding a '/' or '\\'.
QString PathsWrapAtSeparators(const QString& text);

// The signs of the message dialog, for IconIndex.
inline constexpr int IconWarning = 0;  // warning triangle
inline constexpr int IconNoEntry = 1;
inline constexpr int IconStop = 2;

// The one dialog for warnings, confirmations and errors: a sign on the left, the message in bold
// red on the right, "Conferma" (ResultOk) and "Annulla" (ResultCancel) or "Conferma" alone. Its
// height follows the wrapped message.
class TDlgMsg : public TDialogForm {
    Q_OBJECT

public:
    explicit TDlgMsg(QWidget* parent = nullptr);

    // The caller's steps in one: sets IconIndex and OkOnly, the text to headline + body, shows
    // the dialog modally and returns its result (ResultOk for Conferma or Enter, ResultCancel for
    // Annulla or Escape, ResultClosed for the close box).
    int Show(int iconIndex, bool okOnly, const QString& headline, const QString& body);

    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* LaMsg = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QFrame* Bevel4 = nullptr;
    QList<QPixmap> ImageList1;  // indexed by IconWarning, IconNoEntry, IconStop

    bool OkOnly = false;
    int IconIndex = IconWarning;

protected:
    void FormShow() override;

private:
    void CreateWidgets();
    void ConnectWidgets();
    // The tallest the message may be for the dialog to fit the screen it is shown on.
    int MaxTextHeight() const;

    QScrollArea* m_textArea = nullptr;
};

}  // namespace tarvix

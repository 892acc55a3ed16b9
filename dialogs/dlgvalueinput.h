#pragma once

#include <optional>

#include "dialogs/dialogform.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

// Asks for a new value of a register or a memory byte, offering the current one selected, so
// that typing replaces it. "Modifica" answers ResultOk, "Annulla" ResultCancel.
class TValueInput : public TDialogForm {
    Q_OBJECT

public:
    explicit TValueInput(QWidget* parent = nullptr);

    // Shows the dialog modally for what ("R3", "il byte a 0010"), with its current value in
    // digits hexadecimal digits: the text typed when the answer is "Modifica", nothing when the
    // user cancelled or closed it.
    std::optional<QString> AskValue(const QString& what, const QString& current, int digits);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void FormShow() override;

private:
    void CreateWidgets();
};

}  // namespace tarvix

#pragma once

#include <optional>

#include "dialogs/dialogform.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

// Asks for a memory address for the listing's go-to command. The last address entered is offered
// again, selected, so typing replaces it. "Vai" answers ResultOk, "Annulla" ResultCancel.
class TAddrInput : public TDialogForm {
    Q_OBJECT

public:
    explicit TAddrInput(QWidget* parent = nullptr);

    // Shows the dialog modally: the text typed when the answer is "Vai" (maybe empty), nothing
    // when the user cancelled or closed it.
    std::optional<QString> AskAddress();

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void FormShow() override;

private:
    void CreateWidgets();
    void ConnectWidgets();
};

}  // namespace tarvix

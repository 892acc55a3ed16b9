#pragma once

#include "dialogs/dialogform.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

// Asks for a memory address for the listing's go-to command. The last address entered is offered
// again, selected, so typing replaces it. "Vai" answers 1, "Annulla" 3.
class TAddrInput : public TDialogForm {
    Q_OBJECT

public:
    explicit TAddrInput(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateWidgets();
    void ConnectWidgets();
    void FormShow();
};

}  // namespace tarvix

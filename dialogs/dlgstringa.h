#pragma once

#include "dialogs/dialogform.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

// Asks for a string to insert into the source as byte directives. Every use starts with an empty
// string and the terminator ticked. "Inserisci stringa" answers 1, "Annulla inserimento" 3.
class TInputStringa : public TDialogForm {
    Q_OBJECT

public:
    explicit TInputStringa(QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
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

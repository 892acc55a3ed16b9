#pragma once

#include <optional>

#include "dialogs/dialogform.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

// What the user asked to insert.
struct StringRequest {
    QString text;
    bool terminator = true;  // a zero byte after the string
};

// Asks for a string to insert into the source as byte directives. Every use starts with an empty
// string and the terminator ticked. "Inserisci stringa" answers ResultOk, "Annulla inserimento"
// ResultCancel.
class TInputStringa : public TDialogForm {
    Q_OBJECT

public:
    explicit TInputStringa(QWidget* parent = nullptr);

    // Shows the dialog modally: the string and the terminator's tick when the answer is
    // "Inserisci stringa", nothing when the user cancelled or closed it.
    std::optional<StringRequest> AskString();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void FormShow() override;

private:
    void CreateWidgets();
    void ConnectWidgets();
};

}  // namespace tarvix

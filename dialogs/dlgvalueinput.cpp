/*
 * Asks for a new value in hexadecimal and is reused for different values. AskValue sets the label
 * from what, fills in the current text and a length limit, refits the dialog and runs it modally,
 * returning the text only for ResultOk. FormShow focuses the field and selects its text. Unlike
 * the other dialogs it has no fixed size, so it can grow to fit each new label.
 */
#include "dialogs/dlgvalueinput.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "resources/fonts.h"
#include "resources/glyphs.h"

namespace tarvix {

TValueInput::TValueInput(QWidget* parent) : TDialogForm(parent) {
    CreateWidgets();
    ConnectAnswerButtons(BitBtn1, BitBtn2);
}

void TValueInput::CreateWidgets() {
    setObjectName(QStringLiteral("ValueInput"));
    setWindowTitle(QStringLiteral("Modifica valore"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(FixedFont(16));
    // Room for four digits and the frame, whatever the platform's style adds.
    Edit1->setMinimumWidth(QFontMetrics(Edit1->font()).horizontalAdvance(QStringLiteral("00000")) +
                           16);

    BitBtn1 = new QPushButton(OkGlyph(), QStringLiteral("Modifica"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Minimum sizes, not fixed ones, so a button can grow if its text needs more room.
    BitBtn1->setMinimumSize(91, 25);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(CancelGlyph(), QStringLiteral("Annulla"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setMinimumSize(91, 25);

    auto* field = new QHBoxLayout;
    field->addWidget(Label1);
    field->addStretch();
    field->addWidget(Edit1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(17, 20, 18, 12);
    form->setSpacing(16);
    form->addLayout(field);
    form->addLayout(buttons);
}

std::optional<QString> TValueInput::AskValue(const QString& what, const QString& current,
                                             int digits) {
    Label1->setText(QStringLiteral("Nuovo valore per %1 (esadecimale):").arg(what));
    // With digits = 4 the field takes at most 6 characters.
    Edit1->setMaxLength(digits + 2);  // blanks around the digits are forgiven, not much more
    Edit1->setText(current);
    // The size is recomputed after the label changes, so a longer or shorter text for what gets a
    // matching dialog.
    adjustSize();
    // Annulla, Escape and the close box all give nullopt.
    if (exec() != ResultOk) {
        return std::nullopt;
    }
    // Returned with any blanks and unchecked; reading it as hexadecimal is left to the caller.
    return Edit1->text();
}

void TValueInput::FormShow() {
    Edit1->setFocus();
    Edit1->selectAll();
}

}  // namespace tarvix

/*
 * Builds the dialog that asks for a string: a sunken panel with the text field and the terminator
 * check box, and two answer buttons below it. AskString runs it modally and packs the text and the
 * tick into a StringRequest only for ResultOk. FormShow clears the field and ticks the box before
 * every show, so no earlier answer carries over.
 */
#include "dialogs/dlgstringa.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "resources/glyphs.h"

namespace tarvix {

TInputStringa::TInputStringa(QWidget* parent) : TDialogForm(parent) {
    CreateWidgets();
    ConnectWidgets();
}

void TInputStringa::CreateWidgets() {
    setObjectName(QStringLiteral("InputStringa"));
    setWindowTitle(QStringLiteral("Codifica Stringa"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // These minimums keep the designed measurements; the layout may still make the widgets larger.
    Bevel1->setMinimumSize(477, 73);

    Label1 = new QLabel(QStringLiteral("Stringa:"), Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit1 = new QLineEdit(Bevel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumSize(401, 24);

    CheckBox1 = new QCheckBox(
        QStringLiteral("Inserisci codice terminatore (00) alla fine della stringa."), Bevel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setMinimumSize(345, 22);

    BitBtn1 = new QPushButton(OkGlyph(), QStringLiteral("Inserisci stringa"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(156, 29);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(CancelGlyph(), QStringLiteral("Annulla inserimento"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFixedSize(156, 29);

    // The check box sits in column 1 under the field, so it lines up with the field and not with
    // the label; only column 1 stretches.
    auto* fields = new QGridLayout(Bevel1);
    fields->setContentsMargins(13, 11, 13, 4);
    fields->setHorizontalSpacing(6);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(CheckBox1, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    // The two stretches centre the pair of buttons, which stay 52 pixels apart.
    buttons->addSpacing(52);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(7, 8, 7, 11);
    form->addWidget(Bevel1);
    form->addSpacing(15);
    form->addLayout(buttons);

    // Fixed at the layout's size, but never below 491 by 136.
    setFixedSize(sizeHint().expandedTo(QSize(491, 136)));
}

void TInputStringa::ConnectWidgets() {
    ConnectAnswerButtons(BitBtn1, BitBtn2);
}

std::optional<StringRequest> TInputStringa::AskString() {
    if (exec() != ResultOk) {
        return std::nullopt;
    }
    // The text is returned as typed; its conversion to bytes is left to the caller.
    return StringRequest{Edit1->text(), CheckBox1->isChecked()};
}

void TInputStringa::FormShow() {
    // Reset before every show.
    CheckBox1->setChecked(true);
    Edit1->clear();
    Edit1->setFocus();
}

}  // namespace tarvix

/*
 * Asks for an address in a line edit that takes four characters in a 16-pixel fixed font and is
 * sized to fit them, with the Vai and Annulla buttons wired through TDialogForm. AskAddress runs
 * the dialog modally and returns the field's text only for ResultOk. FormShow, which TDialogForm
 * calls before every show, focuses the field and selects its text, so the previous entry stays
 * until typing replaces it. The text is returned unchecked.
 */
#include "dialogs/dlgaddrinput.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "resources/fonts.h"
#include "resources/glyphs.h"

namespace tarvix {

namespace {

// Both the field's length limit and the width FieldSize measures.
constexpr int kMaxAddressLength = 4;

// Wide enough for four characters of the field's font, never narrower than designed.
QSize FieldSize(QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // With the frame width in the option, the style adds its own frame and padding around the text
    // size.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QFontMetrics metrics(edit->font());
    // Two pixels of text margin on each side and one for the cursor.
    const QSize text(metrics.horizontalAdvance(QString(kMaxAddressLength, u'0')) + 5,
                     metrics.height() + 2);
    // The style's size is kept unless it is smaller than the designed 49 by 23.
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit)
        .expandedTo(QSize(49, 23));
}

}  // namespace

TAddrInput::TAddrInput(QWidget* parent) : TDialogForm(parent) {
    CreateWidgets();
    ConnectWidgets();
}

void TAddrInput::CreateWidgets() {
    setObjectName(QStringLiteral("AddrInput"));
    setWindowTitle(QStringLiteral("Posiziona all'indirizzo"));

    Label1 = new QLabel(QStringLiteral("Indirizzo di memoria:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kMaxAddressLength);
    Edit1->setFont(FixedFont(16));
    // Sized after the font is set, so the measurement uses the fixed font and not the dialog's.
    Edit1->setFixedSize(FieldSize(Edit1));
    // The selection stays visible when the field loses the focus.
    QPalette palette = Edit1->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // The active highlight colours are copied into the inactive group, so the selection looks
        // the same with or without the focus.
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    Edit1->setPalette(palette);

    BitBtn1 = new QPushButton(OkGlyph(), QStringLiteral("Vai"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(91, 25);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(CancelGlyph(), QStringLiteral("Annulla"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFixedSize(91, 25);

    auto* field = new QHBoxLayout;
    field->addSpacing(9);
    field->addWidget(Label1);
    field->addStretch();
    field->addWidget(Edit1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(17, 20, 18, 12);
    form->addLayout(field);
    form->addStretch();
    form->addLayout(buttons);

    // Fixed at the layout's size, but never below 230 by 101.
    setFixedSize(sizeHint().expandedTo(QSize(230, 101)));
}

void TAddrInput::ConnectWidgets() {
    // BitBtn2 is also the button that Escape presses.
    ConnectAnswerButtons(BitBtn1, BitBtn2);
}

std::optional<QString> TAddrInput::AskAddress() {
    // Annulla, Escape and the close box all give nullopt.
    if (exec() != ResultOk) {
        return std::nullopt;
    }
    // The text may be empty or hold characters that are not an address; checking it is left to the
    // caller.
    return Edit1->text();
}

void TAddrInput::FormShow() {
    Edit1->setFocus();
    Edit1->selectAll();
}

}  // namespace tarvix

/*
 * Builds the register panel: a fixed-pitch font sized so that each character takes kCharWidth
 * pixels, sunken frames, headers, name labels and 23 value labels, all at fixed pixel positions.
 * Each Refresh method calls the free function of the same name, which fills m_content from the
 * machine state and m_last. ShowContent then copies m_content to the labels, and m_shown records
 * what each label now shows so that unchanged labels are left alone. The constructor ends by
 * recording every direct child's scale-1 geometry in m_placed, and SetScale works from those
 * rectangles, so widgets added after the constructor are not rescaled.
 */
#include "display/register_panel.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "resources/fonts.h"
#include "resources/theme.h"

namespace tarvix {

namespace {

// The layout puts a character every 8 pixels: the value columns line up under the header words
// and a 33-character register line fits the panel.
constexpr int kCharWidth = 8;

// Measures the width of '0' in the face FixedFont gives and, if it is more than a hundredth of a
// pixel off kCharWidth * scale, corrects it with stretch and letter spacing. For example, at scale
// 1.5 the pitch is 12; a '0' of 10 pixels gets stretch 120, and if the stretched face then
// measures 11.8, the letter spacing adds the remaining 0.2.
QFont PanelFont(qreal scale) {
    QFont font = FixedFont(16, scale);
    const qreal pitch = kCharWidth * scale;
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // A face that reports no width is returned as it is, which also keeps the stretch from
    // dividing by zero.
    if (advance > 0 && std::abs(advance - pitch) > 0.01) {
        // Bring the face to exactly this pitch; the letter spacing takes up whatever the stretch
        // did not (some platforms ignore it).
        font.setStretch(qRound(100 * pitch / advance));
        const qreal stretched = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
        font.setLetterSpacing(QFont::AbsoluteSpacing, pitch - stretched);
    }
    return font;
}

// Black and WindowText both break out to the theme's text colour, and so does any value the switch
// does not name.
QColor ToQColor(LabelColour colour) {
    const ThemeColours& theme = CurrentTheme();
    switch (colour) {
        case LabelColour::Blue:
            return QColor(theme.blue);
        case LabelColour::Red:
            return QColor(theme.red);
        case LabelColour::Black:
        case LabelColour::WindowText:
            break;
    }
    return QColor(theme.text);
}

// WindowText goes back to a default palette so the label follows the window again; any other
// colour is set on a copy of the label's own palette, so that only its WindowText role changes.
void SetTextColour(QLabel* label, LabelColour colour) {
    if (colour == LabelColour::WindowText) {
        label->setPalette(QPalette());  // inherit the window's text colour again
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    label->setPalette(palette);
}

// The frame belongs to parent through Qt's parent-child ownership; the constructor ignores the
// pointer returned here and finds the frame again through findChildren.
QFrame* AddFrame(QWidget* parent, int left, int top, int width, int height) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setGeometry(left, top, width, height);
    return frame;
}

// R0's row; each further register is kRegisterPitch lower, so R15 sits at 136 + 16 * 15 = 376.
constexpr int kRegisterTop = 136;
constexpr int kRegisterPitch = 16;
constexpr int kValueLeft = 47;
// The widths match RegisterText: 33 characters with the character column for R0-R15, and 29
// without it for PC, IR and SP.
constexpr int kRegisterChars = 33;
constexpr int kSpecialChars = 29;

}  // namespace

RegisterPanel::RegisterPanel(MachineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    // The font must be set before any label is made, because AddLabel takes each label's height
    // from the panel's font metrics.
    setFont(PanelFont(1));
    setFixedSize(kWidth, kHeight);

    // Frames first, so the labels lie on top of them.
    AddFrame(this, 5, 6, 316, 107);
    AddFrame(this, 5, 118, 316, 278);
    // One small frame per flag, 40 pixels apart; each flag label at 66 + 40 * f sits 5 pixels
    // inside its frame.
    for (int f = 0; f < 4; ++f) {
        AddFrame(this, 61 + 40 * f, 85, 35, 20);
    }

    m_headers[0] = AddLabel(QStringLiteral("Label85"),
                            QStringLiteral("SR   EXA   BIN               DEC"), 8, 8, 33);
    AddLabel(QStringLiteral("Label1"), QStringLiteral("PC:"), 8, 24, 3);
    AddLabel(QStringLiteral("Label2"), QStringLiteral("IR:"), 8, 44, 3);
    AddLabel(QStringLiteral("Label3"), QStringLiteral("SP:"), 8, 64, 3);
    AddLabel(QStringLiteral("Label4"), QStringLiteral("Flags:"), 8, 88, 6);
    m_headers[1] = AddLabel(QStringLiteral("Label46"),
                            QStringLiteral("PR   EXA   BIN               DEC  ASCII"), 8, 120, 39);
    for (QLabel* header : m_headers) {
        SetTextColour(header, LabelColour::Blue);
    }

    static constexpr const char* kRegisterNames[16] = {
        "Label12", "Label13", "Label16", "Label17", "Label20", "Label21", "Label24", "Label25",
        "Label28", "Label29", "Label32", "Label33", "Label36", "Label37", "Label40", "Label41"};
    for (int i = 0; i < 16; ++i) {
        AddLabel(QString::fromLatin1(kRegisterNames[i]), QStringLiteral("R%1:").arg(i), 8,
                 kRegisterTop + kRegisterPitch * i, 4);
    }

    // The slot order here (0 PC, 1 IR, 2 SP, 3-6 the flags, 7-22 R0-R15) must match wanted in
    // ShowContent, m_shown and the index mapping in mouseDoubleClickEvent.
    m_labels[0] = AddLabel(QStringLiteral("LaExPC"), {}, kValueLeft, 24, kSpecialChars);
    m_labels[1] = AddLabel(QStringLiteral("LaExIR"), {}, kValueLeft, 44, kSpecialChars);
    m_labels[2] = AddLabel(QStringLiteral("LaExSP"), {}, kValueLeft, 64, kSpecialChars);
    static constexpr const char* kFlagNames[4] = {"LaFZ", "LaFN", "LaFC", "LaFV"};
    for (int f = 0; f < 4; ++f) {
        m_labels[3 + f] = AddLabel(QString::fromLatin1(kFlagNames[f]), {}, 66 + 40 * f, 88, 3);
    }
    for (int i = 0; i < 16; ++i) {
        m_labels[7 + i] = AddLabel(QStringLiteral("LaEx%1").arg(i), {}, kValueLeft,
                                   kRegisterTop + kRegisterPitch * i, kRegisterChars);
    }

    // The labels start empty and window-coloured; showing the initial content sets them all.
    m_shown.fill({std::string(), LabelColour::WindowText});
    ShowContent();

    // The action is checkable and added to the widget, and with ActionsContextMenu a right-click
    // on the panel lists it. Its toggled signal drives SetSignedDecimals.
    m_signedAction = new QAction(QStringLiteral("Decimali con segno"), this);
    m_signedAction->setObjectName(QStringLiteral("DecimaliConSegno1"));
    m_signedAction->setCheckable(true);
    connect(m_signedAction, &QAction::toggled, this, &RegisterPanel::SetSignedDecimals);
    addAction(m_signedAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // This runs last, so that every frame and label made above is recorded with its scale-1
    // rectangle.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        m_placed.emplace_back(child, child->geometry());
    }
}

void RegisterPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on a value label, which takes no clicks, reaches the panel.
    const QWidget* under = childAt(event->position().toPoint());
    // Maps a slot to the signal's value: slot 0 gives kPcValue, slot 2 gives kSpValue, and slots
    // 7-22 give 0-15 (R5's label is slot 12, which gives 5). IR and the flags are matched but emit
    // nothing, and their double-clicks are still not passed on.
    for (int i = 0; i < kValueLabels; ++i) {
        if (m_labels[i] != nullptr && m_labels[i] == under) {
            if (i == 0) {
                emit ValueDoubleClicked(kPcValue);
            } else if (i == 2) {
                emit ValueDoubleClicked(kSpValue);
            } else if (i >= 7) {
                emit ValueDoubleClicked(i - 7);
            }
            return;
        }
    }
    // A double-click anywhere other than a value label goes to the base class.
    QWidget::mouseDoubleClickEvent(event);
}

void RegisterPanel::ThemeChanged() {
    for (QLabel* header : m_headers) {
        SetTextColour(header, LabelColour::Blue);
    }
    // Every value label is coloured again on the next look, in the new theme's colours.
    for (int n = 0; n < kValueLabels; ++n) {
        SetTextColour(m_labels[n], m_shown[n].colour);
    }
}

// Always scales from the scale-1 rectangles in m_placed, so repeated calls do not compound. At
// 1.5, a frame at left 5 with width 316 runs from qRound(7.5) = 8 up to, but not including,
// qRound(321 * 1.5) = 482.
void RegisterPanel::SetScale(qreal scale) {
    setFont(PanelFont(scale));
    setFixedSize(qRound(kWidth * scale), qRound(kHeight * scale));
    for (const auto& [child, at] : m_placed) {
        // Edges scaled, not sizes, so that neighbouring frames still meet.
        const QPoint topLeft(qRound(at.left() * scale), qRound(at.top() * scale));
        const QPoint end(qRound((at.right() + 1) * scale), qRound((at.bottom() + 1) * scale));
        child->setGeometry(QRect(topLeft, end - QPoint(1, 1)));
    }
}

// The width allows chars cells plus 2 pixels, so 33 characters give 266. The height comes from the
// panel's current font. PlainText keeps register text from being read as rich text.
QLabel* RegisterPanel::AddLabel(const QString& name, const QString& text, int left, int top,
                                int chars) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(left, top, chars * kCharWidth + 2, fontMetrics().height());
    return label;
}

void RegisterPanel::ShowContent() {
    // Points each slot at its field in m_content, in the same order as m_labels.
    std::array<const PanelLabel*, kValueLabels> wanted{};
    wanted[0] = &m_content.pc;
    wanted[1] = &m_content.ir;
    wanted[2] = &m_content.sp;
    for (int f = 0; f < 4; ++f) {
        wanted[3 + f] = &m_content.flags[f];
    }
    for (int i = 0; i < 16; ++i) {
        wanted[7 + i] = &m_content.registers[i];
    }

    // The result is the same as rewriting every label; unchanged ones are skipped because this
    // runs once per executed instruction.
    for (int n = 0; n < kValueLabels; ++n) {
        const PanelLabel& next = *wanted[n];
        PanelLabel& shown = m_shown[n];
        if (next.colour != shown.colour) {
            SetTextColour(m_labels[n], next.colour);
            shown.colour = next.colour;
        }
        if (next.text != shown.text) {
            // Each byte of the text becomes one Latin-1 character, with the length passed
            // explicitly.
            m_labels[n]->setText(
                QString::fromLatin1(next.text.data(), static_cast<qsizetype>(next.text.size())));
            shown.text = next.text;
        }
    }
}

// Called directly with a value that differs from the action's check state, it only sets the check.
// The toggled signal then calls it again with matching state, and that call updates the content,
// so the menu and the content stay in step whichever way the change starts.
void RegisterPanel::SetSignedDecimals(bool on) {
    if (m_signedAction->isChecked() != on) {
        m_signedAction->setChecked(on);  // comes back here through toggled
        return;
    }
    ShowSignedDecimals(m_last, m_content, on);
    ShowContent();
}

void RegisterPanel::RefreshMachineView() {
    tarvix::RefreshMachineView(m_state, m_last, m_content);
    ShowContent();
}

void RegisterPanel::RefreshSpecialRegisters() {
    tarvix::RefreshSpecialRegisters(m_state, m_last, m_content);
    ShowContent();
}

void RegisterPanel::RefreshGeneralRegisters() {
    tarvix::RefreshGeneralRegisters(m_state, m_last, m_content);
    ShowContent();
}

void RegisterPanel::RefreshFlags() {
    tarvix::RefreshFlags(m_state, m_last, m_content);
    ShowContent();
}

// Labels are not redrawn here; they keep their current look until the next Refresh.
void RegisterPanel::ResetChangeMarks() {
    tarvix::ResetChangeMarks(m_state, m_last);
}

}  // namespace tarvix

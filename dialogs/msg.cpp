#include "dialogs/msg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "resources/glyphs.h"
#include "resources/theme.h"

namespace tarvix {

namespace {

constexpr int kWidth = 444;
constexpr int kDesignHeight = 221;
constexpr int kLabelWidth = 335;
// The client height is the wrapped message's height plus this.
constexpr int kHeightAboveText = 114;
constexpr int kButtonsFromBottom = 39;
constexpr int kBottomFrameFromBottom = 55;
constexpr int kBottomFrameHeight = 52;
constexpr int kOkLeftTwoButtons = 150;
constexpr int kOkLeftAlone = 222;  // centred under the message frame
constexpr int kCancelLeft = 294;
constexpr int kTextLeft = 99;
constexpr int kTextTop = 8;
// Room kept on screen for the window's title bar and border, which the dialog does not measure.
constexpr int kWindowFrameAllowance = 48;

static_assert(IconStop < MessageSignCount, "every sign of the dialog has its glyph");

QFrame* NewBevel(QWidget* parent, const char* name, QFrame::Shadow shadow) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameStyle(QFrame::Panel | shadow);
    bevel->setLineWidth(1);
    return bevel;
}

}  // namespace

QString DisplayLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            out.append(c);
            continue;
        }
        out.append(u'\n');
        // The other half of a CR LF or LF CR pair belongs to the same break.
        if (i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if ((next == u'\n' || next == u'\r') && next != c) {
                ++i;
            }
        }
    }
    return out;
}

QString PathsWrapAtSeparators(const QString& text) {
    constexpr QChar kBreakHere(0x200B);  // zero-width space
    constexpr QChar kUnbreakableHyphen(0x2011);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype wordStart = 0;
    while (wordStart < text.size()) {
        qsizetype wordEnd = wordStart;
        while (wordEnd < text.size() && !text.at(wordEnd).isSpace()) {
            ++wordEnd;
        }
        const QStringView word = QStringView(text).mid(wordStart, wordEnd - wordStart);
        if (word.contains(u'/') || word.contains(u'\\')) {
            for (const QChar c : word) {
                if (c != kBreakHere) {
                    out.append(c == u'-' ? kUnbreakableHyphen : c);
                }
                if (c == u'/' || c == u'\\') {
                    out.append(kBreakHere);
                }
            }
        } else {
            out.append(word);
        }
        // The blanks after the word, as they are.
        while (wordEnd < text.size() && text.at(wordEnd).isSpace()) {
            out.append(text.at(wordEnd++));
        }
        wordStart = wordEnd;
    }
    return out;
}

TDlgMsg::TDlgMsg(QWidget* parent) : TDialogForm(parent) {
    CreateWidgets();
    ConnectWidgets();
}

void TDlgMsg::CreateWidgets() {
    setObjectName(QStringLiteral("DlgMsg"));
    setWindowTitle(QStringLiteral("Attenzione!!!"));
    setFixedSize(kWidth, kDesignHeight);

    // The frames first, so they stay under the controls they surround.
    Bevel1 = NewBevel(this, "Bevel1", QFrame::Sunken);
    Bevel1->setGeometry(92, 4, 348, 158);
    Bevel2 = NewBevel(this, "Bevel2", QFrame::Sunken);
    Bevel2->setGeometry(92, 166, 348, kBottomFrameHeight);
    Bevel3 = NewBevel(this, "Bevel3", QFrame::Raised);
    Bevel3->setGeometry(4, 4, 85, 214);
    Bevel4 = NewBevel(this, "Bevel4", QFrame::Sunken);
    Bevel4->setGeometry(9, 10, 74, 66);

    BitBtn1 = new QPushButton(OkGlyph(), QStringLiteral("Conferma"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(kOkLeftTwoButtons, 182, 92, 28);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(CancelGlyph(), QStringLiteral("Annulla"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(kCancelLeft, 182, 92, 28);

    LaMsg = new QLabel(this);
    LaMsg->setObjectName(QStringLiteral("LaMsg"));
    LaMsg->setTextFormat(Qt::PlainText);  // assembler output may hold '<'
    LaMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LaMsg->setWordWrap(true);
    LaMsg->setFixedWidth(kLabelWidth);
    QFont bold = DesignFont();
    bold.setBold(true);
    LaMsg->setFont(bold);
    // The message scrolls inside the dialog when it is taller than the screen allows, so that the
    // buttons always stay in view.
    m_textArea = new QScrollArea(this);
    m_textArea->setObjectName(QStringLiteral("MessageArea"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setWidgetResizable(false);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_textArea->setWidget(LaMsg);
    LaMsg->setAutoFillBackground(false);
    m_textArea->move(kTextLeft, kTextTop);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(13, 14, MessageSignWidth, MessageSignHeight);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAutoFillBackground(true);

    for (int i = 0; i < MessageSignCount; ++i) {
        ImageList1.append(MessageSign(i));
    }
}

void TDlgMsg::ConnectWidgets() {
    ConnectAnswerButtons(BitBtn1, BitBtn2);
}

int TDlgMsg::Show(int iconIndex, bool okOnly, const QString& headline, const QString& body) {
    IconIndex = iconIndex;
    OkOnly = okOnly;
    LaMsg->setText(headline);
    LaMsg->setText(LaMsg->text() + body);
    return exec();
}

void TDlgMsg::FormShow() {
    // In the theme's red: the theme may have changed since the dialog was made.
    QPalette red = LaMsg->palette();
    red.setColor(QPalette::WindowText, QColor(CurrentTheme().red));
    LaMsg->setPalette(red);
    if (IconIndex >= 0 && IconIndex < ImageList1.size()) {
        Image1->setPixmap(ImageList1.at(IconIndex));
    } else {
        Image1->clear();
    }

    BitBtn2->setEnabled(!OkOnly);
    BitBtn2->setVisible(!OkOnly);
    BitBtn1->move(OkOnly ? kOkLeftAlone : kOkLeftTwoButtons, BitBtn1->y());

    LaMsg->setText(PathsWrapAtSeparators(DisplayLineBreaks(LaMsg->text())));
    LaMsg->setFixedWidth(kLabelWidth);
    LaMsg->resize(kLabelWidth, LaMsg->heightForWidth(kLabelWidth));
    int textHeight = LaMsg->height();
    const int maxTextHeight = MaxTextHeight();
    if (textHeight > maxTextHeight) {
        // The scroll bar takes its width from the text, which wraps again to make room for it.
        const int width = kLabelWidth - m_textArea->verticalScrollBar()->sizeHint().width();
        LaMsg->setFixedWidth(width);
        LaMsg->resize(width, LaMsg->heightForWidth(width));
        textHeight = maxTextHeight;
    }
    m_textArea->resize(kLabelWidth, textHeight);
    m_textArea->verticalScrollBar()->setValue(0);

    const int height = textHeight + kHeightAboveText;
    setFixedSize(kWidth, height);
    BitBtn1->move(BitBtn1->x(), height - kButtonsFromBottom);
    BitBtn2->move(BitBtn2->x(), height - kButtonsFromBottom);
    Bevel2->move(Bevel2->x(), height - kBottomFrameFromBottom);
    Bevel1->resize(Bevel1->width(), height - Bevel2->height() - 12);
    Bevel3->resize(Bevel3->width(), height - 6);

    // Enter answers "Conferma" even if the last use left the focus on "Annulla".
    BitBtn1->setFocus();
}

int TDlgMsg::MaxTextHeight() const {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return QWIDGETSIZE_MAX;
    }
    const int available = shownOn->availableGeometry().height();
    return std::max(LaMsg->fontMetrics().lineSpacing(),
                    available - kHeightAboveText - kWindowFrameAllowance);
}

}  // namespace tarvix

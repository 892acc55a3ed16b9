#include "editor/source_highlighter.h"

#include <QColor>
#include <QFont>

namespace tarvix {

namespace {

enum class Face { Regular, Bold, Italic };

QTextCharFormat Styled(QRgb colour, Face face = Face::Regular) {
    QTextCharFormat format;
    format.setForeground(QColor(colour));
    if (face == Face::Bold) {
        format.setFontWeight(QFont::Bold);
    } else if (face == Face::Italic) {
        format.setFontItalic(true);
    }
    return format;
}

}  // namespace

QTextCharFormat SourceHighlighter::Format(SourceTokenKind kind) {
    // Okabe-Ito hues darkened for a white page. The kinds differ in CIE lightness L* as well as in
    // hue, so that they stay apart for colour-blind students, and weight and slant tell the
    // nearest apart; each has a contrast of at least 4.5:1 on white and on the current line's tint.
    switch (kind) {
        case SourceTokenKind::Label:
            return Styled(0x202020, Face::Bold);  // near black, L* 12
        case SourceTokenKind::Register:
            return Styled(0x5B2400);  // dark vermilion, L* 22
        case SourceTokenKind::String:
            return Styled(0x004F37);  // dark bluish green, L* 29
        case SourceTokenKind::Directive:
            return Styled(0x774561, Face::Bold);  // reddish purple, L* 36
        case SourceTokenKind::Operation:
            return Styled(0x0067A2, Face::Bold);  // blue, L* 42
        case SourceTokenKind::Number:
            return Styled(0x8F6200);  // dark orange, L* 45
        case SourceTokenKind::Comment:
            return Styled(0x6B6B6B, Face::Italic);  // grey, L* 45
    }
    return {};
}

SourceHighlighter::SourceHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    static_assert(static_cast<std::size_t>(SourceTokenKind::Comment) + 1 == kKinds);
    for (std::size_t k = 0; k < m_formats.size(); ++k) {
        m_formats[k] = Format(static_cast<SourceTokenKind>(k));
    }
}

void SourceHighlighter::highlightBlock(const QString& text) {
    // One byte a character, as the source is saved; a character Latin-1 lacks becomes '?', which
    // keeps every position.
    const QByteArray bytes = text.toLatin1();
    for (const SourceToken& token :
         TokenizeSourceLine(std::string_view(bytes.constData(), bytes.size()))) {
        setFormat(token.start, token.length, m_formats[static_cast<std::size_t>(token.kind)]);
    }
}

}  // namespace tarvix

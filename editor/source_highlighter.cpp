#include "editor/source_highlighter.h"

#include <QColor>
#include <QFont>

#include "resources/theme.h"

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
    // Okabe-Ito hues, darkened for the light theme's white page and lightened for the dark one.
    // The kinds of one face differ in CIE lightness L* as well as in hue, so that they stay apart
    // for colour-blind students, and weight and slant tell the nearest apart; each has a contrast
    // of at least 4.5:1 on the page and on the current line's tint (see resources/theme.h).
    const QRgb colour = CurrentTheme().tokens[static_cast<std::size_t>(kind)];
    switch (kind) {
        case SourceTokenKind::Label:
        case SourceTokenKind::Directive:
        case SourceTokenKind::Operation:
            return Styled(colour, Face::Bold);
        case SourceTokenKind::Comment:
            return Styled(colour, Face::Italic);
        case SourceTokenKind::Register:
        case SourceTokenKind::String:
        case SourceTokenKind::Number:
            break;
    }
    return Styled(colour);
}

void SourceHighlighter::ThemeChanged() {
    for (std::size_t k = 0; k < m_formats.size(); ++k) {
        m_formats[k] = Format(static_cast<SourceTokenKind>(k));
    }
    rehighlight();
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

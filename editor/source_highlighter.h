#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

#include "editor/source_tokens.h"

namespace tarvix {

// Colours the assembly source as TokenizeSourceLine reads it. Every line is coloured on its own
// and no block state is kept, so an edit re-colours the edited lines only.
class SourceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit SourceHighlighter(QTextDocument* document);

    // The format of a kind in the theme now on, for the legend of a manual and for tests.
    static QTextCharFormat Format(SourceTokenKind kind);
    // Colours the text again in the theme now on.
    void ThemeChanged();

protected:
    void highlightBlock(const QString& text) override;

private:
    static constexpr std::size_t kKinds = 7;
    std::array<QTextCharFormat, kKinds> m_formats;
};

}  // namespace tarvix

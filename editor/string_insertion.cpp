#include "editor/string_insertion.h"

#include <algorithm>

#include "editor/source_file.h"

namespace tarvix {

QString ByteDirectiveBlock(const QString& text, bool terminator) {
    QString block;
    for (const QChar c : text) {
        block +=
            QStringLiteral("\t\tBYTE\t%1\r\n")
                .arg(QString::number(c.unicode() & 0xFF, 16).toUpper().rightJustified(3, u'0'));
    }
    if (terminator) {
        block += QStringLiteral("\t\tBYTE\t00\r\n");
    }
    return block;
}

StringInsertion InsertByteBlock(const QString& editorText, int selectionStart, const QString& text,
                                bool terminator) {
    StringInsertion result;
    const int start = std::clamp(selectionStart, 0, static_cast<int>(editorText.size()));
    result.text = editorText;
    result.caret = start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0xFF) {
            const char32_t code =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                    ? QChar::surrogateToUcs4(text[i], text[i + 1])
                    : text[i].unicode();
            result.message = QStringLiteral(
                                 "Il carattere %1 non ha un codice a 8 bit: la stringa non è "
                                 "stata inserita.")
                                 .arg(CharacterName(code));
            return result;
        }
    }
    QString block = ByteDirectiveBlock(text, terminator);
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (block.isEmpty()) {
        return result;
    }
    result.text.insert(start, block);
    result.caret = start + static_cast<int>(block.size());
    result.inserted = true;
    return result;
}

}  // namespace tarvix

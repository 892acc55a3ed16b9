/*
 * Turns a string into a block of byte directives and inserts it into the editor text at a
 * position, refusing any string holding a character without an 8-bit code.
 */
#include "editor/string_insertion.h"

#include <algorithm>

#include "editor/byte_directives.h"
#include "editor/source_file.h"

namespace tarvix {

QString ByteDirectiveBlock(const QString& text, bool terminator) {
    std::string latin1;
    latin1.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        // Keeps only the low byte; InsertByteBlock rejects characters above 0xFF before calling
        // this.
        latin1 += static_cast<char>(c.unicode() & 0xFF);
    }
    const std::string block = ByteDirectiveBlock(latin1, terminator);
    return QString::fromLatin1(block.data(), static_cast<qsizetype>(block.size()));
}

StringInsertion InsertByteBlock(const QString& editorText, int selectionStart, const QString& text,
                                bool terminator) {
    StringInsertion result;
    // Clamped, so an out-of-range start inserts at the nearer end of the text.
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
    // Gives the editor's single "\n" per break, so the caret counts characters as the editor does.
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (block.isEmpty()) {
        return result;
    }
    result.text.insert(start, block);
    // A start of 5 and a 12-character block put the caret at 17, just after the block.
    result.caret = start + static_cast<int>(block.size());
    result.inserted = true;
    return result;
}

}  // namespace tarvix

/*
 * Converts between source-file bytes and the editor's text. Reading maps each byte to one Latin-1
 * character and collapses CR LF pairs to "\n". Writing first looks for a character above U+00FF
 * and, finding none, emits one byte per character with every line break as CR LF. The read and
 * write functions wrap these conversions with file access and report failures through the result's
 * message.
 */
#include "editor/source_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <string>

#include "core/text.h"

namespace tarvix {

namespace {

bool IsBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QString NativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

// The index must lie inside the text; a CR followed by LF counts as one break of length 2, so the
// LF does not start another line.
qsizetype LineBreakLength(const QString& text, qsizetype index) {
    const char16_t c = text[index].unicode();
    if (!IsBreak(c)) {
        return 0;
    }
    return c == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
}

QString EditorTextFromSource(const QByteArray& bytes) {
    const std::string crlf = ToCrLf(bytes.toStdString());
    QString text = QString::fromLatin1(crlf.data(), static_cast<qsizetype>(crlf.size()));
    // Only CR LF pairs are collapsed here, so which line ends reach the editor as "\n" rests on
    // what ToCrLf returns.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

UnencodableCharacter FindUnencodable(const QString& editorText) {
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < editorText.size();) {
        if (const qsizetype breakLength = LineBreakLength(editorText, i)) {
            i += breakLength;
            ++line;
            column = 1;
            continue;
        }
        const QChar c = editorText[i];
        if (c.unicode() > 0xFF) {
            char32_t code = c.unicode();
            // A surrogate pair is joined into one code point for the message; a lone surrogate is
            // reported as itself.
            if (c.isHighSurrogate() && i + 1 < editorText.size() &&
                editorText[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, editorText[i + 1]);
            }
            return {true, code, line, column};
        }
        ++i;
        ++column;
    }
    return {};
}

QString CharacterName(char32_t character) {
    // At least four uppercase hex digits: U+00E8 gives "00E8", U+1F600 gives "1F600".
    const QString code =
        QStringLiteral("%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\"%1\" (U+%2)").arg(QString::fromUcs4(&character, 1), code);
}

EncodedSource SourceFromEditorText(const QString& editorText) {
    EncodedSource result;
    result.bad = FindUnencodable(editorText);
    if (result.bad.found) {
        result.message =
            QStringLiteral(
                "Il carattere %1 alla riga %2 non esiste nel codice a 8 bit dei file sorgente "
                "(Latin-1).\n\r\n\rIl file non è stato salvato: sostituire il carattere e salvare "
                "di nuovo.")
                .arg(CharacterName(result.bad.character), QString::number(result.bad.line));
        return result;
    }
    // The extra sixteenth leaves room for the CR added before each LF.
    result.bytes.reserve(editorText.size() + editorText.size() / 16);
    for (qsizetype i = 0; i < editorText.size();) {
        if (const qsizetype breakLength = LineBreakLength(editorText, i)) {
            result.bytes.append("\r\n", 2);
            i += breakLength;
        } else {
            result.bytes.append(static_cast<char>(editorText[i].unicode()));
            ++i;
        }
    }
    result.ok = true;
    return result;
}

SourceReadResult ReadSourceFile(const QString& path) {
    SourceReadResult result;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    // Checked after readAll too, so a read failing after a successful open is reported like a
    // failed open.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        result.message =
            QStringLiteral("Cannot open file %1\n\r%2").arg(NativePath(path), file.errorString());
        return result;
    }
    result.text = EditorTextFromSource(bytes);
    result.bytes = bytes;
    result.ok = true;
    return result;
}

SaveResult WriteSourceFile(const QString& path, const QString& editorText) {
    SaveResult result;
    const EncodedSource encoded = SourceFromEditorText(editorText);
    if (!encoded.ok) {
        result.status = SaveStatus::Unencodable;
        result.bad = encoded.bad;
        result.message = encoded.message;
        return result;
    }
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(encoded.bytes) == encoded.bytes.size() && file.commit();
    if (!written) {
        // Taken before cancelWriting so the message keeps the failure's own reason; status stays
        // at its WriteFailed default.
        const QString reason = file.errorString();
        file.cancelWriting();
        result.message =
            QStringLiteral("Cannot create file %1\n\r%2").arg(NativePath(path), reason);
        return result;
    }
    result.status = SaveStatus::Saved;
    result.bytes = encoded.bytes;
    return result;
}

}  // namespace tarvix

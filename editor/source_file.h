#pragma once

#include <QByteArray>
#include <QString>

namespace tarvix {

// Source files are 8-bit text, one byte a character, read and written as Latin-1 (0xE8 is è), so
// every byte 0-255 stands for exactly one character and back.
//
// The editor holds the text as QPlainTextEdit does: one character per line break. Reading turns
// every line end of the file (CR LF, lone CR, lone LF) into "\n". Writing accepts "\n", "\r\n",
// a lone "\r", U+2029 (paragraph separator) and U+2028 (line separator) as one line break each and
// writes CR LF, with nothing added after the last line.
//
// Take the editor's text with QTextDocument::toRawText(), not toPlainText(): the latter turns the
// no-break space (byte 0xA0) into a blank, so that byte would not survive a save.

// The length of the line break at index of an editor text: 2 for CR LF, 1 for the other breaks,
// 0 when there is none.
qsizetype LineBreakLength(const QString& text, qsizetype index);

// The editor text of a source file's bytes.
QString EditorTextFromSource(const QByteArray& bytes);

// The first character of an editor text that 8-bit Latin-1 cannot hold.
struct UnencodableCharacter {
    bool found = false;
    char32_t character = 0;  // the whole code point, also beyond U+FFFF
    int line = 0;            // 1-based
    int column = 0;          // 1-based, in characters of that line
};
UnencodableCharacter FindUnencodable(const QString& editorText);

// A character as messages name it: "€" (U+20AC).
QString CharacterName(char32_t character);

struct EncodedSource {
    bool ok = false;
    QByteArray bytes;          // the file contents, CR LF line ends; empty when !ok
    UnencodableCharacter bad;  // set when !ok
    QString message;           // set when !ok
};
EncodedSource SourceFromEditorText(const QString& editorText);

struct SourceReadResult {
    bool ok = false;
    QString text;      // editor text with "\n" line breaks
    QByteArray bytes;  // the file as read
    QString message;  // "Cannot open file %s" and the system's reason, when !ok
};
SourceReadResult ReadSourceFile(const QString& path);

enum class SaveStatus {
    Saved,
    Unencodable,  // nothing written: a character beyond 8 bits (see bad)
    WriteFailed,  // nothing changed on disk: "Cannot create file %s" and the reason
};
struct SaveResult {
    SaveStatus status = SaveStatus::WriteFailed;
    UnencodableCharacter bad;
    QByteArray bytes;  // what the file holds now, when saved
    QString message;   // empty when saved
    bool Saved() const { return status == SaveStatus::Saved; }
};
// Writes through a temporary file renamed over the target, so a failure leaves the old file whole.
SaveResult WriteSourceFile(const QString& path, const QString& editorText);

}  // namespace tarvix

#pragma once

#include <QString>

namespace tarvix {

// A string typed by the student, inserted into the source as one byte directive per character:
// "\t\tBYTE\t%3.3X\r\n" (the character's 8-bit code, upper-case, at least three digits), and
// "\t\tBYTE\t00\r\n" for the terminating zero when asked. Characters must be 8-bit (Latin-1).
QString ByteDirectiveBlock(const QString& text, bool terminator);

struct StringInsertion {
    bool inserted = false;  // false: the editor text stays as it was (see message)
    QString text;           // the whole new editor text
    int caret = 0;          // after the block, nothing selected
    QString message;        // why nothing was inserted, for the message dialog; empty otherwise
};

// The block put into the editor text at selectionStart (a selection is not replaced: its text
// follows the block). Works on QPlainTextEdit's text, where a line break is one character and
// positions are those of its cursor; the block's lines end with "\n". An empty block leaves the
// text unchanged (inserted false, no message) and only moves the caret to selectionStart. A
// string with a character beyond 8 bits inserts nothing and says why.
StringInsertion InsertByteBlock(const QString& editorText, int selectionStart, const QString& text,
                                bool terminator);

}  // namespace tarvix

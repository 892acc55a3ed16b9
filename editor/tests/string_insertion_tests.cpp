/*
 * Tests ByteDirectiveBlock and InsertByteBlock. ByteDirectiveBlock turns each character of a
 * string into a tab-indented BYTE line with a 0-prefixed hex value ending in CR LF, optionally
 * followed by a "BYTE 00" terminator line. InsertByteBlock puts such a block, with "\n" ends, at
 * the caret in editor text and returns the new text, the new caret and whether anything was
 * inserted. A character above 0xFF makes it insert nothing and give a message naming that
 * character.
 */
#include <gtest/gtest.h>

#include "testing/qstring_printer.h"

#include "editor/string_insertion.h"

namespace tarvix {
namespace {

TEST(ByteDirectives, BlockTable) {
    struct Case {
        QString text;
        bool terminator;
        QString block;
    };
    // Each character gives "\t\tBYTE\t0" plus two hex digits, while the terminator line is "00".
    // An empty string with no terminator gives an empty block.
    const Case cases[] = {
        {"A", false, "\t\tBYTE\t041\r\n"},
        {" o", false, "\t\tBYTE\t020\r\n\t\tBYTE\t06F\r\n"},
        {QStringLiteral("è"), false, "\t\tBYTE\t0E8\r\n"},
        {QStringLiteral("\xFF"), false, "\t\tBYTE\t0FF\r\n"},
        {QString(QChar(0)) + "\t", false, "\t\tBYTE\t000\r\n\t\tBYTE\t009\r\n"},
        {"Ciao", true,
         "\t\tBYTE\t043\r\n\t\tBYTE\t069\r\n\t\tBYTE\t061\r\n\t\tBYTE\t06F\r\n\t\tBYTE\t00\r\n"},
        {"", true, "\t\tBYTE\t00\r\n"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteDirectiveBlock(c.text, c.terminator), c.block) << c.text.toStdString();
    }
}

TEST(ByteDirectives, InsertionAtTheCaret) {
    const QString text = QStringLiteral("START:\n\tHALT");
    struct Case {
        int selectionStart;
        QString string;
        bool terminator;
        QString result;
        int caret;
        bool inserted;
    };
    const Case cases[] = {
        // In the middle of a line: the left part goes on with the block, the right part follows.
        {3, "A", true, "STA\t\tBYTE\t041\n\t\tBYTE\t00\nRT:\n\tHALT", 3 + 11 + 10, true},
        {0, "", true, "\t\tBYTE\t00\nSTART:\n\tHALT", 10, true},
        {7, "", false, text, 7, false},  // nothing but the caret moves
        {static_cast<int>(text.size()), "o", false, text + "\t\tBYTE\t06F\n",
         static_cast<int>(text.size()) + 11, true},
        {99, "o", false, text + "\t\tBYTE\t06F\n", static_cast<int>(text.size()) + 11, true},
    };
    for (const Case& c : cases) {
        const StringInsertion insertion =
            InsertByteBlock(text, c.selectionStart, c.string, c.terminator);
        EXPECT_EQ(insertion.text, c.result) << c.selectionStart;
        EXPECT_EQ(insertion.caret, c.caret) << c.selectionStart;
        EXPECT_EQ(insertion.inserted, c.inserted) << c.selectionStart;
        EXPECT_TRUE(insertion.message.isEmpty());
    }
}

TEST(ByteDirectives, CharacterBeyondEightBitsInsertsNothing) {
    // Both € and the emoji are beyond 0xFF, but the message names the first one, €, and the text
    // stays "x".
    const StringInsertion insertion =
        InsertByteBlock(QStringLiteral("x"), 1, QStringLiteral("5 € \U0001F600"), true);
    EXPECT_FALSE(insertion.inserted);
    EXPECT_EQ(insertion.text, QStringLiteral("x"));
    EXPECT_TRUE(insertion.message.contains(QStringLiteral("\"€\" (U+20AC)")));
}

}  // namespace
}  // namespace tarvix

/*
 * Tests the round trip between source-file bytes and editor text and the disk functions built on
 * it. EditorTextFromSource maps each byte to one Latin-1 character and turns CR LF, lone CR and
 * lone LF into "\n". SourceFromEditorText goes back the other way, writes every break as CR LF,
 * and refuses the first character above 0xFF, reporting its line and column. ReadSourceFile and
 * WriteSourceFile add file access on top of these. The fixture's temporary directory lets each
 * test check the exact bytes on disk, and that a refused or failed save keeps the old file and
 * adds no other file.
 */
#include <gtest/gtest.h>

#include "testing/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editor/source_file.h"
#include "testing/file_bytes.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace tarvix {
namespace {

// Every byte but the two line-end bytes, on lines ended by CR LF.
QByteArray AllByteLines() {
    // Every 32 byte values the line is ended with CR LF, so 0x0D and 0x0A appear only as line ends
    // and the other 254 values appear once each.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes.append(static_cast<char>(b));
        }
        if (b % 32 == 31) {
            bytes.append("\r\n");
        }
    }
    return bytes + "last line without end";
}

TEST(SourceText, EveryByteRoundTripsAsOneLatin1Character) {
    const QByteArray bytes = AllByteLines();
    const QString text = EditorTextFromSource(bytes);
    // CR LF is appended after b = 31, 63, ..., 255, which is 8 times, so the text is 8 characters
    // shorter than the bytes.
    EXPECT_EQ(text.size(), bytes.size() - 8);  // each CR LF is one "\n"
    EXPECT_TRUE(text.contains(QChar(0xE8)));   // è
    EXPECT_TRUE(text.contains(QChar(0xA0)));
    EXPECT_TRUE(text.contains(QChar(0)));
    // The exact bytes come back only because every line end in the input was already CR LF; the
    // final line has no end, so nothing is added after it.
    const EncodedSource encoded = SourceFromEditorText(text);
    ASSERT_TRUE(encoded.ok) << encoded.message.toStdString();
    EXPECT_EQ(encoded.bytes, bytes);
}

TEST(SourceText, LineEndsTable) {
    struct Case {
        QByteArray file;
        QString editor;
        QByteArray saved;
    };
    // In each row, file is what is read, editor is the text it gives, and saved is what that text
    // writes. In "a\r\r\nb\n\rc", the CR before CR LF is its own break and LF followed by CR is
    // two breaks, so there are four "\n" and four CR LF.
    const Case cases[] = {
        {"a\r\nb", "a\nb", "a\r\nb"},
        {"a\nb\n", "a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\nb\n", "a\r\nb\r\n"},
        {"a\r\r\nb\n\rc", "a\n\nb\n\nc", "a\r\n\r\nb\r\n\r\nc"},
        {"", "", ""},
        {"\r\n", "\n", "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorTextFromSource(c.file), c.editor) << c.file.toStdString();
        EXPECT_EQ(SourceFromEditorText(c.editor).bytes, c.saved) << c.file.toStdString();
    }
    // Every break the editor may hold is one CR LF.
    const QString breaks =
        QStringLiteral("a\r\nb\rc\nd") + QChar(0x2029) + "e" + QChar(0x2028) + "f";
    // The input holds CR LF, a lone CR, a lone LF, U+2029 and U+2028, and each of them becomes one
    // CR LF.
    EXPECT_EQ(SourceFromEditorText(breaks).bytes, "a\r\nb\r\nc\r\nd\r\ne\r\nf");
}

TEST(SourceText, FirstUnencodableCharacterIsNamedWithItsLine) {
    struct Case {
        QString text;
        char32_t character;
        int line;
        int column;
    };
    const Case cases[] = {
        {QStringLiteral("MOV R1, R2\r\n; prezzo 5 €\r\n; Ω"), U'€', 2, 12},
        {QStringLiteral("è\nà\nx \U0001F600 Ω"), U'\U0001F600', 3, 3},
        {QStringLiteral("a") + QChar(0x2029) + "b" + QChar(0x2028) + QChar(0x0100), U'\u0100', 3,
         1},
    };
    for (const Case& c : cases) {
        const EncodedSource encoded = SourceFromEditorText(c.text);
        EXPECT_FALSE(encoded.ok);
        // A refused text gives no bytes at all, not the bytes up to the bad character.
        EXPECT_TRUE(encoded.bytes.isEmpty());
        EXPECT_EQ(encoded.bad.character, c.character);
        EXPECT_EQ(encoded.bad.line, c.line);
        EXPECT_EQ(encoded.bad.column, c.column);
        EXPECT_TRUE(encoded.message.contains(CharacterName(c.character)));
        EXPECT_TRUE(encoded.message.contains(QStringLiteral("riga %1").arg(c.line)));
    }
    EXPECT_EQ(CharacterName(U'€'), QStringLiteral("\"€\" (U+20AC)"));
}

class SourceFileTest : public ::testing::Test {
protected:
    // Each test gets its own QTemporaryDir, which is removed when the fixture is destroyed.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(SourceFileTest, ReadTurnsLineEndsAndWriteAddsNothingAfterTheLastLine) {
    // The file mixes an LF, a lone CR and a 0xE8 byte on a last line that has no line end.
    ASSERT_TRUE(WriteAll(Path("p.axx"), "LDI 41, R1\n\tHALT\r;fine \xE8"));
    const SourceReadResult read = ReadSourceFile(Path("p.axx"));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.text, QStringLiteral("LDI 41, R1\n\tHALT\n;fine è"));
    ASSERT_TRUE(WriteSourceFile(Path("p.axx"), read.text).Saved());
    // Each break comes back as CR LF and no line end is added after the last line.
    EXPECT_EQ(ReadAll(Path("p.axx")), "LDI 41, R1\r\n\tHALT\r\n;fine \xE8");
}

TEST_F(SourceFileTest, FailuresGiveThePlatformTextsAndTheReason) {
    const SourceReadResult read = ReadSourceFile(Path("missing.axx"));
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.message.startsWith(QStringLiteral("Cannot open file ") +
                                        QDir::toNativeSeparators(Path("missing.axx"))));
    EXPECT_GT(read.message.size(), QStringLiteral("Cannot open file ").size() + 20);

    // The parent directories do not exist, so the save fails when the file is created, not when
    // the text is encoded.
    const SaveResult saved = WriteSourceFile(Path("no/such/dir/p.axx"), QStringLiteral("x"));
    EXPECT_EQ(saved.status, SaveStatus::WriteFailed);
    EXPECT_TRUE(saved.message.startsWith(QStringLiteral("Cannot create file ") +
                                         QDir::toNativeSeparators(Path("no/such/dir/p.axx"))));
}

TEST_F(SourceFileTest, RefusedTextWritesNothing) {
    ASSERT_TRUE(WriteAll(Path("p.axx"), "old\r\n"));
    const SaveResult saved = WriteSourceFile(Path("p.axx"), QStringLiteral("new €"));
    EXPECT_EQ(saved.status, SaveStatus::Unencodable);
    EXPECT_EQ(saved.bad.line, 1);
    // A refused text leaves the old contents on disk and puts no other file in the directory.
    EXPECT_EQ(ReadAll(Path("p.axx")), "old\r\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"p.axx"});
}

#ifndef _WIN32
// A write that fails halfway (the file size limit stands for a full disk, also for root).
TEST_F(SourceFileTest, FailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = "old text\r\n";
    ASSERT_TRUE(WriteAll(Path("p.axx"), old));
    // The soft file-size limit is lowered to 4096 bytes so that the 100000-byte save fails
    // partway. SIGXFSZ is ignored so the oversized write returns an error instead of ending the
    // process, and the limit is restored right after the save.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SaveResult result = WriteSourceFile(Path("p.axx"), QString(100000, QLatin1Char('x')));
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result.status, SaveStatus::WriteFailed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Cannot create file ")));
    // The partial write never reached p.axx, which still holds exactly the old bytes.
    EXPECT_EQ(ReadAll(Path("p.axx")), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"p.axx"});  // no leftovers
}
#endif

}  // namespace
}  // namespace tarvix

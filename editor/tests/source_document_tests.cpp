// The current file's change on disk, the recovery slots and the recent files, without a window.
#include <gtest/gtest.h>

#include "testing/qstring_printer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "editor/recent_files.h"
#include "editor/recovery_file.h"
#include "editor/source_document.h"
#include "testing/file_bytes.h"

namespace tarvix {
namespace {

// Opens the file read-write and moves its modification time by the given number of seconds from
// now. An ASSERT failing here returns only from this helper.
void Touch(const QString& path, int seconds) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
}

// Each row: what another program does to the file after it was read, and whether that is news.
struct DiskCase {
    const char* name;
    QByteArray newBytes;  // empty: the file is removed
    bool changed;
};

class SourceDocumentDisk : public testing::TestWithParam<DiskCase> {};

// ChangedOnDisk answers by content: the same bytes with a new time are no change, other bytes are
// a change even at the same size, and a removed file is no change.
TEST_P(SourceDocumentDisk, OnlyOtherBytesAreAChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.axx");
    ASSERT_TRUE(WriteAll(path, "HALT\r\n"));
    SourceDocument document;
    document.SetFile(path, "HALT\r\n");
    EXPECT_FALSE(document.ChangedOnDisk());
    if (GetParam().newBytes.isEmpty()) {
        QFile::remove(path);
    } else {
        ASSERT_TRUE(WriteAll(path, GetParam().newBytes));
        // Five seconds ahead, so the new time differs from the first write's even if both land in
        // the same clock tick.
        Touch(path, 5);
    }
    EXPECT_EQ(document.ChangedOnDisk(), GetParam().changed);
    // Kept or reloaded, the same file is no news the second time.
    document.AcceptDisk();
    // AcceptDisk takes the current state on disk as known, so the same state reports no change.
    EXPECT_FALSE(document.ChangedOnDisk());
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceDocumentDisk,
                         testing::Values(DiskCase{"SameBytesNewTime", "HALT\r\n", false},
                                         DiskCase{"OtherBytes", "NOP\r\n", true},
                                         DiskCase{"SameSizeOtherBytes", "HALX\r\n", true},
                                         DiskCase{"Removed", {}, false}),
                         [](const testing::TestParamInfo<DiskCase>& info) {
                             // The case's name becomes the suffix of the test's name.
                             return info.param.name;
                         });

// SetName records no contents, so ChangedOnDisk stays false however the file is rewritten.
TEST(SourceDocument, ANameWithoutKnownContentsReportsNoChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("recuperato.axx");
    ASSERT_TRUE(WriteAll(path, "OLD\r\n"));
    SourceDocument document;
    document.SetName(path);
    // A path with a "./" segment still names the same file.
    EXPECT_TRUE(document.IsFile(dir.path() + "/./recuperato.axx"));
    ASSERT_TRUE(WriteAll(path, "NEW\r\n"));
    EXPECT_FALSE(document.ChangedOnDisk());
    // Clear drops the name, so the document no longer matches its old path.
    document.Clear();
    EXPECT_FALSE(document.HasName());
    EXPECT_FALSE(document.IsFile(path));
}

// Two RecoveryFile objects on one folder take different paths; Write also accepts an empty file
// name, for a text with no file.
TEST(RecoveryFile, WindowsRunningTogetherKeepSeparateTexts) {
    QTemporaryDir dir;
    RecoveryFile first(dir.path());
    RecoveryFile second(dir.path());
    ASSERT_FALSE(first.Path().isEmpty());
    ASSERT_FALSE(second.Path().isEmpty());
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(first.Write("/a/uno.axx", "UNO"));
    EXPECT_TRUE(second.Write(QString(), "DUE"));
    // A third window, while both run, finds nothing left behind.
    RecoveryFile third(dir.path());
    EXPECT_FALSE(third.Left().has_value());
}

TEST(RecoveryFile, AWindowThatEndedUncleanlyLeavesItsTextToTheNext) {
    QTemporaryDir dir;
    // Holds a line break plus characters outside ASCII, so the round trip through the slot must
    // keep Unicode text exactly.
    const QString text = QString::fromUtf8("LDI 1, R1 ; \u20ac non salvato\n\u00e8");
    {
        RecoveryFile busy(dir.path());  // a window still running holds the first slot
        {
            // Destroying this object without calling Remove leaves its text on disk for the next
            // object.
            auto crashed = std::make_unique<RecoveryFile>(dir.path());
            ASSERT_TRUE(crashed->Write("/corso/lavoro.axx", text));
        }
        // While busy still exists, next finds the text the destroyed object left, with its file
        // name.
        RecoveryFile next(dir.path());
        ASSERT_TRUE(next.Left().has_value());
        EXPECT_EQ(next.Left()->fileName, "/corso/lavoro.axx");
        EXPECT_EQ(next.Left()->text, text);
        // Remove deletes the offered text, so a later object finds nothing.
        next.Remove();
    }
    RecoveryFile later(dir.path());
    EXPECT_FALSE(later.Left().has_value());
}

TEST(RecoveryFile, AnUnreadableTextIsDroppedNotOffered) {
    QTemporaryDir dir;
    // A slot file with truncated JSON is deleted by the constructor rather than offered.
    ASSERT_TRUE(WriteAll(dir.filePath("slot-0.json"), "{\"text\": tronc"));
    RecoveryFile recovery(dir.path());
    EXPECT_FALSE(recovery.Left().has_value());
    EXPECT_FALSE(QFile::exists(dir.filePath("slot-0.json")));
}

TEST(RecoveryFile, WithoutAFolderNothingIsKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("file"), "x"));
    RecoveryFile recovery(dir.filePath("file/recovery"));  // under a file: cannot be made
    EXPECT_TRUE(recovery.Path().isEmpty());
    EXPECT_FALSE(recovery.Write(QString(), "TEXT"));
    // Remove is called even though no path could be made.
    recovery.Remove();
}

TEST(RecentFiles, NewestFirstEachOnceAtMostTen) {
    QStringList list;
    // Twelve files are added oldest first. Only the newest kRecentFiles remain, with 11 first and
    // 2 last.
    for (int i = 0; i < 12; ++i) {
        list = WithRecentFile(list, QStringLiteral("/c/%1.axx").arg(i));
    }
    ASSERT_EQ(list.size(), kRecentFiles);
    EXPECT_EQ(list.first(), "/c/11.axx");
    EXPECT_EQ(list.last(), "/c/2.axx");
    // Adding an entry already in the list moves it to the front without making a second copy.
    list = WithRecentFile(list, "/c/5.axx");
    EXPECT_EQ(list.first(), "/c/5.axx");
    EXPECT_EQ(list.count("/c/5.axx"), 1);
    // FoldersOf gives each folder once, in the order it is first met.
    EXPECT_EQ(FoldersOf({"/a/x.axx", "/b/y.axx", "/a/z.axx"}), (QStringList{"/a", "/b"}));
}

}  // namespace
}  // namespace tarvix

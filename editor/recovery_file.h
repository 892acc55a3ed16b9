#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace tarvix {

// Unsaved text kept on disk while the student types, so that a crash or a killed process does not
// take it. Each running window holds a slot of its own in the folder: a lock file, held for the
// window's life, and the text beside it. A slot whose lock nobody holds but whose text is still
// there belongs to a window that did not end cleanly; the next window to take it offers the text.
class RecoveryFile {
public:
    struct Text {
        QString fileName;  // the file the text belonged to; empty for a text never saved
        QString text;
    };

    // Takes a slot in folder (created when missing), one whose text was left behind first.
    // Without a writable folder nothing is kept, and every call does nothing.
    explicit RecoveryFile(const QString& folder);
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    // The text a window that ended without a clean close left in this slot.
    const std::optional<Text>& Left() const { return m_left; }

    // Replaces the kept text, atomically: a crash in the middle leaves the previous one whole.
    bool Write(const QString& fileName, const QString& text);
    // Nothing unsaved any more (saved, discarded, or the offer declined).
    void Remove();

    // The file that holds the text; empty without a slot.
    const QString& Path() const { return m_path; }

    static constexpr int kSlots = 64;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    std::optional<Text> m_left;
};

}  // namespace tarvix

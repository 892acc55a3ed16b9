#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tarvix {

// The file the editor's text belongs to: a name only once that file was read or written, never
// a name merely chosen in a dialog. It also remembers what the file held then, so that a change
// made by another program is noticed.
class SourceDocument {
public:
    const QString& FileName() const { return m_fileName; }
    bool HasName() const { return !m_fileName.isEmpty(); }
    // Whether path names the current file.
    bool IsFile(const QString& path) const;

    // After path was read or written successfully: bytes are what the file holds now.
    void SetFile(const QString& path, const QByteArray& bytes);
    // A name whose contents are not known (a recovered text): no change on disk is reported for
    // it until it is read or written.
    void SetName(const QString& path);
    void Clear();

    // Whether the file now holds other bytes than it did when it was last read or written. A file
    // gone or unreadable is no change: the next save deals with it. The same bytes under a new
    // time stamp are taken as seen.
    bool ChangedOnDisk();
    // The student keeps the editor's text: the file as it is now is no longer news.
    void AcceptDisk();

private:
    struct Stamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp StampNow() const;

    QString m_fileName;
    bool m_known = false;  // m_stamp and m_hash describe the file
    Stamp m_stamp;
    QByteArray m_hash;
};

}  // namespace tarvix

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarvix {

// What ReadAll gives for a file that cannot be read, so that a missing file never compares equal
// to an empty one.
inline constexpr char kUnreadable[] = "<unreadable>";

// A file's bytes as they are on disk.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(kUnreadable);
}

// Whether the whole of bytes was written; the caller checks it with its test framework.
[[nodiscard]] inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace tarvix

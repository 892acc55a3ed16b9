/*
 * Remembers which file the editor's text belongs to and the time stamp, size and SHA-256 hash of
 * its bytes when last read or written. ChangedOnDisk compares the cheap stamp first and reads and
 * hashes the file only when the stamp differs; AcceptDisk takes the current file as the new
 * reference.
 */
#include "editor/source_document.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace tarvix {

namespace {

QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

}  // namespace

bool SourceDocument::IsFile(const QString& path) const {
    return HasName() &&
           QFileInfo(path).absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath();
}

void SourceDocument::SetFile(const QString& path, const QByteArray& bytes) {
    m_fileName = path;
    m_known = true;
    m_stamp = StampNow();
    m_hash = Hash(bytes);
}

void SourceDocument::SetName(const QString& path) {
    m_fileName = path;
    m_known = false;
}

void SourceDocument::Clear() {
    *this = SourceDocument();
}

// A missing file gives the default stamp, size -1, which ChangedOnDisk reads as a file gone.
SourceDocument::Stamp SourceDocument::StampNow() const {
    const QFileInfo info(m_fileName);
    if (!info.exists()) {
        return {};
    }
    return {info.lastModified(), info.size()};
}

bool SourceDocument::ChangedOnDisk() {
    if (!m_known) {
        return false;
    }
    const Stamp now = StampNow();
    if (now == m_stamp || now.size < 0) {
        return false;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    // Same bytes under a new stamp: keeping the new stamp spares a reread on later checks.
    if (Hash(bytes) == m_hash) {
        m_stamp = now;
        return false;
    }
    return true;
}

void SourceDocument::AcceptDisk() {
    QFile file(m_fileName);
    // With an unknown name or an unreadable file the old stamp and hash stay.
    if (m_known && file.open(QIODevice::ReadOnly)) {
        m_stamp = StampNow();
        m_hash = Hash(file.readAll());
    }
}

}  // namespace tarvix

#include "editor/recovery_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tarvix {

namespace {

std::optional<RecoveryFile::Text> ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
    if (!kept.value("text").isString()) {
        return std::nullopt;
    }
    return RecoveryFile::Text{kept.value("file").toString(), kept.value("text").toString()};
}

}  // namespace

RecoveryFile::RecoveryFile(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return;
    }
    const QDir dir(folder);
    std::unique_ptr<QLockFile> free;
    int freeSlot = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        auto lock =
            std::make_unique<QLockFile>(dir.filePath(QStringLiteral("slot-%1.lock").arg(slot)));
        // A window may run for days: only a lock whose process is gone is stale, never an old one.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            continue;
        }
        const QString path = dir.filePath(QStringLiteral("slot-%1.json").arg(slot));
        if (QFile::exists(path)) {
            m_left = ReadText(path);
            if (!m_left) {
                QFile::remove(path);  // nothing readable to offer
            }
        }
        if (m_left) {
            m_lock = std::move(lock);
            m_path = path;
            return;
        }
        if (!free) {
            free = std::move(lock);
            freeSlot = slot;
        }
    }
    if (free) {
        m_lock = std::move(free);
        m_path = dir.filePath(QStringLiteral("slot-%1.json").arg(freeSlot));
    }
}

RecoveryFile::~RecoveryFile() = default;

bool RecoveryFile::Write(const QString& fileName, const QString& text) {
    if (m_path.isEmpty()) {
        return false;
    }
    const QByteArray json = QJsonDocument(QJsonObject{{"file", fileName}, {"text", text}})
                                .toJson(QJsonDocument::Compact);
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

void RecoveryFile::Remove() {
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
}

}  // namespace tarvix

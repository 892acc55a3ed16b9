/*
 * Lets a window take one of kSlots lock-guarded slots in a folder and keep its unsaved text there
 * as JSON. The constructor first looks for a slot with a text but no living holder, and keeps that
 * text in m_left; failing that, it takes the first free slot. Write and Remove then act only on
 * the slot taken, and the lock is held until the object goes.
 */
#include "editor/recovery_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tarvix {

namespace {

// No value when the file cannot be opened or its JSON has no string "text"; a missing "file" gives
// an empty name, as for a text never saved.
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
    // On failure m_path stays empty, which turns Write and Remove into no-ops.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return;
    }
    const QDir dir(folder);
    const auto lockOf = [&dir](int slot) {
        auto lock =
            std::make_unique<QLockFile>(dir.filePath(QStringLiteral("slot-%1.lock").arg(slot)));
        // A window may run for days: only a lock whose process is gone is stale, never an old one.
        lock->setStaleLockTime(0);
        return lock;
    };
    const auto textOf = [&dir](int slot) {
        return dir.filePath(QStringLiteral("slot-%1.json").arg(slot));
    };
    // A text left behind first: a slot with a text whose lock nobody holds.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!QFile::exists(textOf(slot))) {
            continue;
        }
        std::unique_ptr<QLockFile> lock = lockOf(slot);
        // An unreadable text is deleted and its lock released when lock leaves scope, so the
        // second pass may still take this slot.
        if (!lock->tryLock(0)) {
            continue;  // a window that is running
        }
        m_left = ReadText(textOf(slot));
        if (m_left) {
            m_lock = std::move(lock);
            m_path = textOf(slot);
            return;
        }
        QFile::remove(textOf(slot));  // nothing readable to offer
    }
    // With all slots held by running windows, no slot is taken and nothing is kept.
    for (int slot = 0; slot < kSlots; ++slot) {
        std::unique_ptr<QLockFile> lock = lockOf(slot);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_path = textOf(slot);
            return;
        }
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
    // QSaveFile writes beside the target and replaces it only on commit; a short write skips the
    // commit, so the old text stays.
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

void RecoveryFile::Remove() {
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
}

}  // namespace tarvix

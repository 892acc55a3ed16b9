/*
 * Keeps the most recently opened or saved source files under one entry of the user's settings.
 * AddRecentFile reads that entry, passes it through WithRecentFile and writes it back; RecentFiles
 * only reads it, and ForgetRecentFiles drops the entry. FoldersOf turns such a list into its
 * distinct folders.
 */
#include "editor/recent_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace tarvix {

namespace {

const char* const kKey = "recentFiles";

}  // namespace

// The program names no organisation, and Qt would otherwise file the settings under "Unknown
// Organization".
QSettings UserSettings() {
    const QString name = QCoreApplication::applicationName();
    return QSettings(name, name);
}

QStringList RecentFiles() {
    return UserSettings().value(kKey).toStringList();
}

void AddRecentFile(const QString& path) {
    QSettings settings = UserSettings();
    settings.setValue(kKey, WithRecentFile(settings.value(kKey).toStringList(), path));
}

void ForgetRecentFiles() {
    QSettings settings = UserSettings();
    settings.remove(kKey);
}

// The path is made absolute before the removal, so two spellings of one file meet as one entry:
// with [a, b, c] and b, the list becomes [b, a, c], and a new path on a full list of ten pushes
// the oldest out.
QStringList WithRecentFile(QStringList list, const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kRecentFiles) {
        list.removeLast();
    }
    return list;
}

QStringList FoldersOf(const QStringList& files) {
    QStringList folders;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder)) {
            folders << folder;
        }
    }
    return folders;
}

}  // namespace tarvix

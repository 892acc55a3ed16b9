#include "editor/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace tarvix {

namespace {

const char* const kKey = "recentFiles";

}  // namespace

QStringList RecentFiles() {
    return QSettings().value(kKey).toStringList();
}

void AddRecentFile(const QString& path) {
    QSettings settings;
    settings.setValue(kKey, WithRecentFile(settings.value(kKey).toStringList(), path));
}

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

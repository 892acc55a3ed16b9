#pragma once

#include <QSettings>
#include <QStringList>

namespace tarvix {

// The program's own settings file (~/.config/Tarvix/Tarvix.conf on Linux), where the recent files
// and the window's choices are kept.
QSettings UserSettings();

// The source files opened or saved last, newest first, kept between runs in the user's settings.
inline constexpr int kRecentFiles = 10;
QStringList RecentFiles();
void AddRecentFile(const QString& path);
void ForgetRecentFiles();

// list with path put first (absolute, once), cut to kRecentFiles.
QStringList WithRecentFile(QStringList list, const QString& path);
// The folders the files are in, each once, in the files' order.
QStringList FoldersOf(const QStringList& files);

}  // namespace tarvix

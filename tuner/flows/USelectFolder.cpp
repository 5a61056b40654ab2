#include "USelectFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Without the trailing separator, except for a root, which is nothing without it.
QString WithoutTrailing(const QString& path) {
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (clean.size() > 1 && clean.endsWith(u'/') && !QDir(clean).isRoot()) clean.chop(1);
    return QDir::toNativeSeparators(clean);
}

QString NearestExisting(const QString& folder) {
    if (folder.isEmpty()) return QString();
    QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    while (!info.isDir()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return QString();
        info = QFileInfo(parent);
    }
    return WithoutTrailing(info.absoluteFilePath());
}
} // namespace

bool SelectFolder(IUserDialogs& Dialog, const QString& Title, QString& Folder) {
    const QString chosen = Dialog.BrowseForFolder(Title, NearestExisting(Folder));
    // A choice that is no folder of the file system counts as cancelled.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return false;
    Folder = WithoutTrailing(QFileInfo(chosen).absoluteFilePath());
    return true;
}

#include "ReadmePath.h"

#include "AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ORVALIS_SOURCE_README
#define ORVALIS_SOURCE_README ""
#endif

namespace {
QString Existing(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile() ? QDir::cleanPath(path) : QString();
}
} // namespace

QString FindProgramReadme(const QString& exeDir, const QString& sourceReadme) {
    // An installed program names only what was installed with it: the source path of the
    // machine that built the package means nothing on the user's.
    if (IsInstalledProgramDir(exeDir))
        return Existing(exeDir + QStringLiteral("/../share/doc/orvalis/README.md"));
    const QString portable = Existing(exeDir + QStringLiteral("/README.md"));
    return portable.isEmpty() ? Existing(sourceReadme) : portable;
}

QString ProgramReadmePath() {
    return FindProgramReadme(QCoreApplication::applicationDirPath(),
                             QStringLiteral(ORVALIS_SOURCE_README));
}

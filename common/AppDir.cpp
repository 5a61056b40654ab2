#include "AppDir.h"

#include "UFuncOther.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString ExecutableDir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString XdgFolder(const char* variable, const QString& fallback) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + fallback;
    return IncludeTrailing(QDir::cleanPath(base + QStringLiteral("/orvalis")));
}

enum class TAppDirKind { Home, Portable, Xdg };
} // namespace

bool IsInstalledProgramDir(const QString& exeDir) {
    return QFileInfo(exeDir + QStringLiteral("/../share/orvalis")).isDir();
}

namespace {

TAppDirKind Kind(QString& dir) {
    const QString home = qEnvironmentVariable("ORVALIS_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        dir = IncludeTrailing(QDir::cleanPath(QDir(home).absolutePath()));
        return TAppDirKind::Home;
    }
    const QString exe = ExecutableDir();
    if (!exe.isEmpty() && !IsInstalledProgramDir(exe) && QFileInfo(exe).isWritable()) {
        dir = IncludeTrailing(exe);
        return TAppDirKind::Portable;
    }
    dir = XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    return TAppDirKind::Xdg;
}
} // namespace

QString GetAppDir() {
    QString dir;
    if (Kind(dir) == TAppDirKind::Xdg) {
        for (const char* sub : {"logs", "sessions", "maps", "additional"})
            QDir().mkpath(dir + QLatin1String(sub));
    }
    return dir;
}

QString GetConfigFilePath(const QString& fileName) {
    QString dir;
    if (Kind(dir) == TAppDirKind::Xdg) {
        const QString config = XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
        QDir().mkpath(config);
        return config + fileName;
    }
    const QString configs = dir + QStringLiteral("configs") + PathDelim();
    if (QFileInfo(configs).isDir()) return configs + fileName;
    return dir + fileName;
}

QString FindShippedFile(const QString& fileName) {
    const QString exe = ExecutableDir();
    if (exe.isEmpty()) return QString();
    for (const QString& path :
         {exe + u'/' + fileName, exe + QStringLiteral("/../share/orvalis/") + fileName}) {
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return QString();
}

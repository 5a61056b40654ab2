#include "UAppSettings.h"

#include "AppDir.h"
#include "IniFile.h"
#include "UFuncOther.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kPathes = QStringLiteral("Pathes");

QString FullFolder(const QString& folder, const QString& fallback) {
    if (folder.trimmed().isEmpty()) return fallback;
    return IncludeTrailing(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
}
} // namespace

QString AppSettingsPath() {
    return GetConfigFilePath(QStringLiteral("config_me.ini"));
}

TAppSettings LoadAppSettings(const QString& path) {
    const TIniFile ini(path);
    const QString appDir = GetAppDir();
    auto read = [&](const char* key) {
        return FullFolder(ini.ReadString(kPathes, QLatin1String(key), appDir), appDir);
    };
    TAppSettings s;
    s.Pathes.OpenXml = read("OpenXml");
    s.Pathes.OpenIni = read("OpenIni");
    s.Pathes.OpenCalibr = read("OpenCalibr");
    s.Pathes.SaveCalibr = read("SaveCalibr");
    return s;
}

bool SaveAppSettings(const TAppSettings& settings, const QString& path, QString* error) {
    TIniFile ini(path);
    ini.WriteString(kPathes, QStringLiteral("OpenXml"), settings.Pathes.OpenXml);
    ini.WriteString(kPathes, QStringLiteral("OpenIni"), settings.Pathes.OpenIni);
    ini.WriteString(kPathes, QStringLiteral("OpenCalibr"), settings.Pathes.OpenCalibr);
    ini.WriteString(kPathes, QStringLiteral("SaveCalibr"), settings.Pathes.SaveCalibr);
    return ini.SaveAs(path, error);
}

QString FileFolder(const QString& filePath) {
    return IncludeTrailing(QFileInfo(filePath).absolutePath());
}

QString FileTitle(const QString& filePath) {
    return QFileInfo(filePath).completeBaseName();
}

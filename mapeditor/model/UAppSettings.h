#pragma once

#include <QString>

// The folders the map editor remembers between runs, each ending with the path separator.
struct TAppPathes {
    QString OpenXml;
    QString OpenIni;
    QString OpenCalibr;
    QString SaveCalibr;
};

struct TAppSettings {
    TAppPathes Pathes;
};

// config_me.ini in the program folder's "configs/" when that exists, else in the program folder.
QString AppSettingsPath();

// Missing keys give the program folder; every folder becomes a full path.
TAppSettings LoadAppSettings(const QString& path);
// Updates the four keys of section Pathes, leaving the rest of the file as it was.
bool SaveAppSettings(const TAppSettings& settings, const QString& path, QString* error = nullptr);

// The folder of a chosen file, with the trailing separator.
QString FileFolder(const QString& filePath);
// The file name without folder and without the last extension.
QString FileTitle(const QString& filePath);

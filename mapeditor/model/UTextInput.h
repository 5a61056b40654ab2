#pragma once

#include <QString>

class TIniFile;

#include <QtGlobal>

// Map files and CTP INI maps are well under a megabyte; far larger files are refused rather than
// read into memory whole.
constexpr qint64 kMaxIniInputBytes = 64ll * 1024 * 1024;
constexpr qint64 kMaxXmlInputBytes = 256ll * 1024 * 1024;

// The reason given for a file above the limit.
QString TooLargeReason(qint64 size);

// Reads an INI-form input file (map file, CTP INI map). A missing file is an empty INI; false
// with the reason when the file cannot be read or holds binary data rather than text.
bool LoadIniInput(const QString& path, TIniFile& ini, QString* error);

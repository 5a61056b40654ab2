#pragma once

#include <QString>

class TIniFile;

// Reads an INI-form input file (map file, CTP INI map). A missing file is an empty INI; false
// with the reason when the file cannot be read or holds binary data rather than text.
bool LoadIniInput(const QString& path, TIniFile& ini, QString* error);

#pragma once

#include <QString>

// The program folder, ending with the path separator: $ORVALIS_HOME when set; else the
// executable's folder when it is writable (a portable folder); else the user's data folder
// under XDG (~/.local/share/orvalis/ with logs/, sessions/, maps/ and additional/ created).
QString GetAppDir();

// Where a program's settings file lives: the program folder's "configs/" subfolder when that
// exists, else the program folder; under XDG the user's config folder (~/.config/orvalis/).
QString GetConfigFilePath(const QString& fileName);

// A data file shipped with the programs: beside the executable (the build folder, a portable
// folder), else in the data folder of an installed program (<prefix>/share/orvalis/ beside
// <prefix>/bin/). Empty when neither holds it.
QString FindShippedFile(const QString& fileName);

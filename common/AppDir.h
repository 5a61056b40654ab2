#pragma once

#include <QString>

// The program folder, ending with the path separator: $ORVALIS_HOME when set; else the
// executable's folder when it is writable (a portable folder) and not an installed program's;
// else the user's data folder under XDG (~/.local/share/orvalis/ with logs/, sessions/, maps/
// and additional/ created).
QString GetAppDir();

// An installed program (cmake --install, the .deb) has share/orvalis/ beside its bin folder.
// Its folder is never the program folder, not even for root, who may write into /usr/bin.
bool IsInstalledProgramDir(const QString& exeDir);

// Where a program's settings file lives: the program folder's "configs/" subfolder when that
// exists, else the program folder; under XDG the user's config folder (~/.config/orvalis/).
QString GetConfigFilePath(const QString& fileName);

// A data file shipped with the programs: beside the executable (the build folder, a portable
// folder), else in the data folder of an installed program (<prefix>/share/orvalis/ beside
// <prefix>/bin/). Empty when neither holds it.
QString FindShippedFile(const QString& fileName);

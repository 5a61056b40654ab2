#pragma once

#include <QString>

// The README that belongs to a program in exeDir: an installed program's own
// (<prefix>/share/doc/orvalis/README.md, never the build machine's source), a portable folder's
// README.md beside the executable, else the source tree's README the build came from
// (sourceReadme). Empty when none exists.
QString FindProgramReadme(const QString& exeDir, const QString& sourceReadme);

// The same for the running program, with the source README this build was made from.
QString ProgramReadmePath();

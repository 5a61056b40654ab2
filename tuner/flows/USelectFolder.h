#pragma once

#include "IUserDialogs.h"

#include <QString>

// Asks for a folder with the given title, starting at Folder (or, when that is gone, at its
// nearest existing parent). When the user confirms an existing folder, Folder becomes its path
// without a trailing separator and the result is true; otherwise Folder stays as it was.
bool SelectFolder(IUserDialogs& Dialog, const QString& Title, QString& Folder);

#pragma once

#include <QString>

// The platform's folder dialog. The window gives the real one (QFileDialog); tests fake it.
class IFolderDialog {
public:
    virtual ~IFolderDialog() = default;
    // The chosen folder, or an empty text when the user cancels. InitialFolder is selected
    // when the dialog opens.
    virtual QString BrowseForFolder(const QString& Title, const QString& InitialFolder) = 0;
};

// Asks for a folder with the given title, starting at Folder (or, when that is gone, at its
// nearest existing parent). When the user confirms an existing folder, Folder becomes its path
// without a trailing separator and the result is true; otherwise Folder stays as it was.
bool SelectFolder(IFolderDialog& Dialog, const QString& Title, QString& Folder);

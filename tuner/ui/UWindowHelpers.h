#pragma once

#include "USelectFolder.h"

#include <QFont>
#include <QString>

class QWidget;

// What the tuner's smaller windows share with the main window.

// The 8-point font the main window's measures were made for.
QFont TunerWindowFont();
// Places a window centred on its owner (the main window), kept on the owner's screen.
void CentreOnOwner(QWidget& Window);

// The platform's folder dialog.
class TQtFolderDialog : public IFolderDialog {
public:
    explicit TQtFolderDialog(QWidget* Parent) : Parent(Parent) {}
    QString BrowseForFolder(const QString& Title, const QString& InitialFolder) override;

private:
    QWidget* Parent;
};

#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TFMain;

// For the documentation: one of the main window's smaller windows shown (without being modal)
// so that it can be grabbed to a picture.
QStringList ShotWindowNames();
// The shown window, or nullptr for a name that is none of ShotWindowNames.
QWidget* ShowWindowForShot(TFMain& Main, const QString& Name);

#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// What the tuner's smaller windows share with the main window.

// The 8-point font the main window's measures were made for.
QFont TunerWindowFont();
// Shows Text on one line of the label; where it is wider than the label it is elided with "…"
// (at Mode's place) and the whole text becomes the label's hint, else the label has no hint.
void SetElidedText(QLabel& Label, const QString& Text, Qt::TextElideMode Mode);
// Places a window centred on its owner (the main window), kept on the owner's screen.
void CentreOnOwner(QWidget& Window);

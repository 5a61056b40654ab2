#pragma once

#include "UObjLogItem.h"
#include "UStudyStatus.h"

#include <QString>

// What the diagnostic controller tells the main window. It says what changed and leaves the
// widgets to the window; state stays with the controller and the tuner state. Tests and the
// command-line tool implement it, so every diagnostic flow runs without a display.
class IDiagnosticView {
public:
    virtual ~IDiagnosticView() = default;

    // A judged sample has reached its point and the logs; the window shows it (learning panel,
    // selection, "Текущая точка", live highlight) and repaints the grid when Repaint is set.
    virtual void ProcessNewLogItem(const TObjLogItem& LogItem, bool Repaint) = 0;
    // The worker started (Running) or was destroyed: "Старт"/"Стоп", the settings pages hidden
    // while running, DiagnosticRunning; the live marker is cleared either way, and after a stop
    // the grid is drawn without it.
    virtual void DiagnosticRunningChanged(bool Running) = 0;
    // The connection text of the status bar and the last error ("Ошибка: ..." or empty).
    virtual void ConnectionChanged(const QString& Connection, const QString& Error) = 0;
    // The status line (kept in the tuner state) has a new text or colour.
    virtual void StatusLineChanged(const TStatusLine& Line) = 0;
    // A line was added to the status log (the diagnostic status window follows it).
    virtual void StatusLogAdded(const QString& Line) { Q_UNUSED(Line); }
};

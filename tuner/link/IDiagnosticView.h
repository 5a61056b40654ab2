#pragma once

#include "UObjCtpProgram.h"
#include "UObjLogItem.h"

#include <QString>
#include <cstdint>

// What the diagnostic controller needs of the main window. The window implements it; tests and
// the command-line tool fake it, so every diagnostic flow runs without a display.
class IDiagnosticView {
public:
    virtual ~IDiagnosticView() = default;

    // The firmware model whose grid classifies live samples at this moment.
    virtual const TObjCtpProgram& GetActiveCtpProgram() const = 0;
    // Takes over one classified and judged sample: its point, the panels, the logs.
    virtual void ProcessNewLogItem(const TObjLogItem& LogItem, bool Live) = 0;

    // Status bar panel by index (1: connection, 6: last error).
    virtual void SetStatusPanel(int Panel, const QString& Text) = 0;
    // The status line of the learning panel and its font colour (0xRRGGBB).
    virtual QString StatusLineText() const = 0;
    virtual void SetStatusLine(const QString& Text, uint32_t Color) = 0;

    // Running: "Старт" hidden and "Стоп" shown; stopped: the other way round.
    virtual void SetDiagnosticMenu(bool Running) = 0;
    // The settings pages "COM порт", "Логи" and "Сессии" are hidden while diagnostics run.
    virtual void SetSettingsPagesVisible(bool Visible) = 0;
    virtual void SetDiagnosticRunning(bool Running) = 0;
    virtual void SetLiveMarker(bool On) = 0;
    virtual bool GeneralLogOpen() const = 0;
    // Opens the general log (only when the settings ask for it unless Force).
    virtual void StartGeneralLog(bool Force) = 0;
    virtual void StopGeneralLog() = 0;
    virtual void RefreshGrid(bool Full) = 0;

    // A line was added to the status log (the diagnostic status window follows it).
    virtual void StatusLogAdded(const QString& Line) { Q_UNUSED(Line); }
};

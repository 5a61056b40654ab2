#pragma once

#include "IDiagnosticView.h"
#include "UObjCtpProgram.h"
#include "UObjRt.h"

#include <QStringList>
#include <map>
#include <vector>

// The main window as the controller sees it, recording every call.
class TFakeDiagnosticView : public IDiagnosticView {
public:
    TObjCtpProgram Program;
    TObjRtList Points{Program};
    std::vector<TObjLogItem> Samples;
    std::map<int, QString> Panels;
    QString StatusLine;
    uint32_t StatusColor = 0;
    bool MenuRunning = false;
    int MenuStops = 0; // times the menu went back to "Старт"
    bool PagesVisible = true;
    bool Running = false;
    bool LiveMarker = true;
    bool LogOpen = false;
    int LogStarts = 0;
    int LogStops = 0;
    int Refreshes = 0;
    QStringList LogLines;

    const TObjCtpProgram& GetActiveCtpProgram() const override { return Program; }
    void ProcessNewLogItem(const TObjLogItem& item, bool) override {
        Samples.push_back(item);
        Points.GetByNum(item.AdditRtNum).AddLogItem(item);
    }
    void SetStatusPanel(int panel, const QString& text) override { Panels[panel] = text; }
    QString StatusLineText() const override { return StatusLine; }
    void SetStatusLine(const QString& text, uint32_t color) override {
        StatusLine = text;
        StatusColor = color;
    }
    void SetDiagnosticMenu(bool running) override {
        MenuRunning = running;
        if (!running) ++MenuStops;
    }
    void SetSettingsPagesVisible(bool visible) override { PagesVisible = visible; }
    void SetDiagnosticRunning(bool running) override { Running = running; }
    void SetLiveMarker(bool on) override { LiveMarker = on; }
    bool GeneralLogOpen() const override { return LogOpen; }
    void StartGeneralLog(bool) override {
        ++LogStarts;
        LogOpen = true;
    }
    void StopGeneralLog() override {
        ++LogStops;
        LogOpen = false;
    }
    void RefreshGrid(bool) override { ++Refreshes; }
    void StatusLogAdded(const QString& line) override { LogLines << line; }
};

#pragma once

#include "IDiagnosticView.h"
#include "UTunerState.h"

#include <QStringList>
#include <map>
#include <vector>

// The main window as the controller sees it, recording every call.
class TFakeDiagnosticView : public IDiagnosticView {
public:
    std::vector<TObjLogItem> Samples;
    std::map<int, QString> Panels; // 1: connection, 6: last error, as on the status bar
    QString StatusLine;
    uint32_t StatusColor = 0;
    bool Running = false;
    int MenuStops = 0; // times the menu went back to "Старт"
    int Refreshes = 0; // grid redraws: the window redraws when told the link stopped
    QStringList LogLines;

    void ProcessNewLogItem(const TObjLogItem& item, bool) override { Samples.push_back(item); }
    void DiagnosticRunningChanged(bool running) override {
        Running = running;
        if (!running) {
            ++MenuStops;
            ++Refreshes;
        }
    }
    void ConnectionChanged(const QString& connection, const QString& error) override {
        Panels[1] = connection;
        Panels[6] = error;
    }
    void StatusLineChanged(const TStatusLine& line) override {
        StatusLine = line.Text;
        StatusColor = line.Color;
    }
    void StatusLogAdded(const QString& line) override { LogLines << line; }
};

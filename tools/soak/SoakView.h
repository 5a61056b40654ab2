#pragma once

#include "IDiagnosticView.h"

#include <cstdint>
#include <functional>

// The main window as the soak sees it: the only file that knows the controller's view
// interface. Every sample handed on goes to OnSample; the rest is counted.
class TSoakView : public IDiagnosticView {
public:
    std::function<void(const TObjLogItem&)> OnSample;
    bool Running = false;
    uint64_t RunningChanges = 0;
    uint64_t StatusLogLines = 0;

    void ProcessNewLogItem(const TObjLogItem& LogItem, bool) override {
        if (OnSample) OnSample(LogItem);
    }
    void DiagnosticRunningChanged(bool NowRunning) override {
        Running = NowRunning;
        ++RunningChanges;
    }
    void ConnectionChanged(const QString&, const QString&) override {}
    void StatusLineChanged(const TStatusLine&) override {}
    void StatusLogAdded(const QString&) override { ++StatusLogLines; }
};

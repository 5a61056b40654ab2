#pragma once

#include "UMainFlow.h"

// What tests set up and look at inside the main flow, which keeps it from the windows.
class TMainFlowProbe {
public:
    explicit TMainFlowProbe(TMainFlow& Flow)
        : State(Flow.State), Sessions(Flow.Sessions), Grid(Flow.Grid), Trace(Flow.Trace),
          Diagnostic(Flow.Diagnostic), DiagnosticRunning(Flow.DiagnosticRunning),
          UserBrowsing(Flow.Follow.Browsing), FollowTimer(Flow.Follow.FollowTimer),
          ColorTimer(Flow.ColorTimer) {}

    TTunerState& State;
    TObjSessions& Sessions;
    TGridModel& Grid;
    TLiveTrace& Trace;
    TObjDiagnostic& Diagnostic;
    bool& DiagnosticRunning;
    bool& UserBrowsing;
    QTimer& FollowTimer;
    QTimer& ColorTimer;
};

inline TMainFlowProbe Inside(TMainFlow& Flow) {
    return TMainFlowProbe(Flow);
}

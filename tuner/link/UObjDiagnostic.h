#pragma once

#include "IDiagnosticView.h"
#include "UDiagnosticResult.h"
#include "UObjDiagnosticThread.h"
#include "UObjSettings.h"
#include "UObjStudy.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

// The main-thread side of the diagnostic link: starts and stops the worker, turns its results
// into connection flags, the status log, the status texts and the menu state, and each
// live-data answer into a classified and judged sample for the main window.
class TObjDiagnostic {
public:
    std::unique_ptr<TObjDiagnosticThread> ThreadHandle;
    bool ThreadOpened = false;
    bool FlagThread = false;
    bool FlagOpened = false;
    bool FlagConnected = false;
    bool FlagSession = false;
    bool FlagError = false;
    QString LastErrror;
    QStringList LogSession;
    // The learning state carried from one live sample to the next.
    TObjStudy Study;
    int32_t TimeStart = 0;

    // Called with every result before it is handled (the command-line tool prints them).
    std::function<void(const TDiagnosticResult&)> OnResult;

    TObjDiagnostic(TObjSettings& Settings, IDiagnosticView& View);
    virtual ~TObjDiagnostic();
    TObjDiagnostic(const TObjDiagnostic&) = delete;
    TObjDiagnostic& operator=(const TObjDiagnostic&) = delete;

    bool Start();
    void Stop() { Close(); }
    // Ends the worker and frees it; returns after at most the current exchange and one
    // attempt each to close the session and the communication.
    void Close();

    void ReadMessage(const TDiagnosticResult& DiagnPacket);
    void ReadMessageNewData(const TDiagnosticData& Content, uint32_t Lenght);
    void ReadMessageChangeStatus();
    void ReadMessageParseRT(TObjLogItem& LogItem);
    void ReadMessageCheckStudy(TObjLogItem& LogItem);
    void EventStartDiagnostic();
    void EventStopDiagnostic();

    // The COM log path of the next run.
    QString DebugLogFile() const;
    // Hundredths of a second on the wall clock, kept to 32 bits.
    static int32_t NowHundredths();

private:
    TObjSettings& Settings;
    IDiagnosticView& View;
    // Receives the worker's queued results on the main thread; pending results die with it.
    QObject ResultContext;
    // Which worker posted a result: a late "finished" of an old worker must not end a new one.
    uint64_t ThreadGeneration = 0;

    bool OpenThread();
    void AddLogLine(const QString& Text);
    void RestartTextRule();
    void SetStatusLineOff();
    void HandleResult(uint64_t Generation, const TDiagnosticResult& Result);
};

#pragma once

#include "IDiagnosticView.h"
#include "ISampleGate.h"
#include "UDiagnosticResult.h"
#include "UObjDiagnosticThread.h"
#include "UObjStudy.h"
#include "UTunerState.h"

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

    TObjDiagnostic(TTunerState& State, IDiagnosticView& View);
    virtual ~TObjDiagnostic();
    TObjDiagnostic(const TObjDiagnostic&) = delete;
    TObjDiagnostic& operator=(const TObjDiagnostic&) = delete;

    // Starts a run. A worker that still lives is ended first, which waits for it: the window
    // offers "Старт" only while no worker lives (see Busy).
    bool Start();
    // Asks the worker to end and returns at once; the worker is freed when its run has ended
    // (status 62, or the thread's end where a stop falls between two connection cycles), and
    // 63 follows. The window stays responsive while the link shuts down.
    void Stop();
    // Ends the worker and frees it, waiting for the end of its run: at most the current
    // exchange and one attempt each to close the session and the communication.
    void Close();
    // A worker exists: starting, running or shutting down.
    bool Busy() const { return ThreadHandle != nullptr; }
    // Why the port of the last run would not open, when it never did: the reason and what to
    // do; empty once it opened.
    const QString& PortFailure() const { return PortFailureText; }

    // Samples pass the gate before the road (a wideband's readings join them there); null:
    // straight on. The gate must outlive the link's run.
    void SetSampleGate(ISampleGate* Gate);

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
    ISampleGate* Gate = nullptr;
    // Samples through the road and to the window; the last one repaints.
    void Deliver(std::vector<TObjLogItem>& Items);
    void DrainGate();
    TTunerState& State;
    TObjSettings& Settings;
    IDiagnosticView& View;
    // Receives the worker's queued results on the main thread; pending results die with it.
    QObject ResultContext;
    // Which worker posted a result: a late "finished" of an old worker must not end a new one.
    uint64_t ThreadGeneration = 0;
    QString PortFailureText;
    bool PortOpenedOnce = false;

    bool OpenThread();
    void NotePortOutcome(uint8_t Status, const QString& Error);
    void AddLogLine(const QString& Text);
    void RestartTextRule();
    void SetStatusLineOff();
    void SetStatusLine(const QString& Text);
    void OnThreadEnded(uint64_t Generation);
    void HandleResult(uint64_t Generation, const TDiagnosticResult& Result);
    // The parts of the above: an error's fixed text (empty for a status that is none), the
    // error told, the worker's start and end (false for another status), the link's steps.
    static QString ErrorTextOf(uint8_t Status);
    void LogError(const QString& Stamp, const QString& Fixed, const QString& Detail);
    bool HandleThreadStatus(uint64_t Generation, uint8_t Status, const QString& Stamp);
    void HandleLinkStatus(const TDiagnosticResult& Result, const QString& Stamp);
};

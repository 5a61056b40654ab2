#pragma once

#include "UComPort.h"
#include "UDiagnosticExchange.h"
#include "UDiagnosticFrame.h"
#include "UDiagnosticResult.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>

// The worker that owns the serial port for one diagnostic run: it connects, opens a session,
// reads live data until it is asked to stop or the ECU stops answering, closes everything and
// repeats the connection cycle after failures. It never touches the user interface and never
// waits for the main thread: every event travels as a TDiagnosticResult through ResultPosted,
// a queued signal, so the results arrive in the order they were posted.
class TObjDiagnosticThread : public QThread, private IByteSource {
    Q_OBJECT

public:
    // Configuration, written by the controller before start and read-only afterwards.
    bool DebugLogSave = false;
    QString DebugLogFile;
    bool DebugModeAnswer = false;
    int32_t DebugDataInterval = 100;
    int32_t ConfigTimeOutRead = 300;
    int32_t ConfigTimeOutWrite = 300;
    int32_t ConfigTimeOutQuery = 100;
    int32_t ConfigComPortNum = 1;
    // The device to open (a path on Linux, COMn on Windows).
    QString ConfigComDevice;
    int32_t ConfigComSpeed = 10400;
    int32_t ConfigComSpeedDiag = 10400;
    int32_t ConfigAttempQuery = 3;
    int32_t ConfigAttempConnect = 3;
    // The speed of the wake-up byte F0; where the driver refuses it, a break of the same
    // length goes out instead.
    int32_t WakeUpSpeed = 160;
    // Makes the port of a run; empty means the real serial port (tests hand in a fake).
    std::function<std::unique_ptr<IComPort>()> PortMaker;

    explicit TObjDiagnosticThread(QObject* parent = nullptr);
    // Asks the run to end, waits for it, then posts StatusThreadDestroyed.
    ~TObjDiagnosticThread() override;

    // The canned answer of debug mode to a request.
    static TDiagnosticFrame DebugAnswer(const TDiagnosticFrame& Request);

signals:
    void ResultPosted(const TDiagnosticResult& Result);

protected:
    void run() override;

private:
    // Receive accumulator and the state of the current connection.
    TDiagnosticData BufferData{};
    uint32_t BufferLength = 0;
    QElapsedTimer TimerTimeout;
    std::unique_ptr<IComPort> ComHandle;
    int32_t ComCurrSpeed = 0;
    bool FlagTimeOut = false;
    bool FlagReadError = false;
    bool FlagComOpened = false;
    bool FlagEcuConnected = false;
    bool FlagEcuSession = false;
    QString LastError;
    int32_t ErrorQuery = 0;
    int32_t ErrorConnect = 0;
    // The refused low-latency mode has been reported in this run.
    bool LowLatencyNoted = false;

    void Execute();
    void ConnectCycle();
    // The steps of a cycle, each going on only where the one before succeeded (the Flag
    // members): the port opened and the ECU woken and connected; the diagnostic session, at the
    // set speed if it can; live data until a failure or a stop; then session, connection and
    // port closed in turn.
    void OpenAndConnect(TDiagnosticFrame& Answer);
    void OpenSession(TDiagnosticFrame& Answer);
    void ReadLiveData(TDiagnosticFrame& Answer);
    void CloseAll(TDiagnosticFrame& Answer);
    bool Transact(const TDiagnosticFrame& Request, TDiagnosticFrame& Answer);
    bool TransactOnce(const TDiagnosticFrame& Request, TDiagnosticFrame& Answer);

    bool OpenPort();
    void ClosePort();
    bool SetSpeed(int32_t Speed);
    void PurgePort();
    void WakeUp();
    // Whether the driver reports the line at Speed; chips that cannot make a speed may set
    // another one without saying so.
    bool SpeedTaken(int32_t Speed) const;
    void AskLowLatency();
    bool WriteBytes(const uint8_t* Bytes, int Count, bool Check);
    bool ReadBytes(int Count, uint8_t* Out, QString& Error) override;
    bool PollPort(uint8_t* Out, int& Count);
    void ComLogFrame(const uint8_t* Bytes, int Count, const QString& Caption);

    // The read watchdog: time since the last arrival of bytes, on the monotonic clock.
    void TimerRestart();
    void TimerStop();
    bool TimerExpired() const;

    void PostResult(uint8_t Status, const QString& Text, const TDiagnosticData* Data,
                    uint32_t Length);
    void PostStatus(uint8_t Status) { PostResult(Status, QString(), nullptr, 0); }
    void PostError(uint8_t Status, const QString& Text) { PostResult(Status, Text, nullptr, 0); }
    void PostData(uint8_t Status, const TDiagnosticData& Data, uint32_t Length) {
        PostResult(Status, QString(), &Data, Length);
    }
};

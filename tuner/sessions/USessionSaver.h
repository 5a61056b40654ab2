#pragma once

#include "UObjFileLog.h"
#include "USessionCounts.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The values of a session's configuration file, copied from the active firmware model and the
// points.
struct TSessionConfig {
    QString ProgName;
    int32_t ValueStepRPM = 0;
    TCtpTableName ValueRPM{};
    TCtpTableName ValueDros{};
    TCtpTableBCN ValueBCN{};
    TCtpTablePCN ValuePCN{};
    TRtCountsTable Counts{};
    TRtLocks Locks;
};

// Writes Base + ".ini.sess" key by key; false with Error when the file could not be written.
bool WriteSessionConfig(const QString& Base, const TSessionConfig& Config, QString* Error);

// One save of the session, taken on the tuner's thread: everything it writes is copied (the
// samples as a snapshot of the points' stores, which share their packed chunks).
struct TSessionSaveJob {
    QString Base; // empty: no session yet, no configuration is written
    TSessionConfig Config;
    bool HasLog = false;
    TLogRewrite Log;
    TObjFileLog* Writer = nullptr; // the session log's writer; it outlives the job
    QString KeepOriginal;          // the log to copy aside before it is rewritten
    QString KeepSuffix;            // the copy's name: the log's and this
    // Told on the saver's creating thread once this save, or a newer one that took its place,
    // is written: whether it was, and why not.
    std::vector<std::function<void(bool Ok, const QString& Error)>> Then;
};

struct TSessionSaveOutcome {
    bool Superseded = false; // a newer save took its place before it began
    bool ConfigOk = false;
    bool LogOk = true;
    qint64 LogSize = 0;
    QString KeptCopy; // where the original log was kept, when it was
    QString Error;
};

// Writes session saves one after another on a thread of its own. A save that waits while
// another is written gives way to a newer one: the newer holds all the older one would have
// written. Outcomes come back on the thread that created the saver, in order.
class TSessionSaver {
public:
    using TDone = std::function<void(TSessionSaveJob&, const TSessionSaveOutcome&)>;

    explicit TSessionSaver(TDone Done);
    // Lets the saves under way complete.
    ~TSessionSaver();
    TSessionSaver(const TSessionSaver&) = delete;
    TSessionSaver& operator=(const TSessionSaver&) = delete;

    void Start(std::unique_ptr<TSessionSaveJob> Job);
    // Returns once no save runs or waits, their outcomes delivered.
    void Wait();
    bool Busy() const;

private:
    struct TFinished {
        std::unique_ptr<TSessionSaveJob> Job;
        TSessionSaveOutcome Outcome;
    };

    TDone Done;
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::unique_ptr<TSessionSaveJob> Pending;
    bool Running = false;
    bool Stopping = false;
    std::vector<TFinished> Finished;
    QString KeptAlready; // the worker's: the log last copied aside
    QObject Context;     // outcomes are queued to it
    std::thread Worker;

    void Run();
    TSessionSaveOutcome Write(TSessionSaveJob& Job);
    void Deliver();
};

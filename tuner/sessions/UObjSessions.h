#pragma once

#include "IModelChanges.h"
#include "IUserDialogs.h"
#include "UDisposal.h"
#include "USessionRead.h"
#include "USessionSaver.h"
#include "UTunerState.h"

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <future>

// What the session flows need of the main window besides the user's answers: to hear that the
// model, the points or the current session changed. The main window implements it; tests fake
// it.
class ISessionView : public virtual IUserDialogs, public virtual IModelChanges {};

// What loading a session came to.
struct TSessionLoad {
    bool Loaded = false;
    QString Error; // why it did not load; empty when it did
    // It loaded, but its locks could not be read (its points are unlocked): why.
    QString LockError;
};

// Sessions: the configuration file (base + ".ini.sess", the firmware model in use) and the
// session log (base + ".log.sess", every kept sample) that carry the learning across runs.
class TObjSessions {
public:
    TObjSessions(TTunerState& State, ISessionView& View);
    // The last save completes first.
    ~TObjSessions();

    // The current date and time in the regional formats; tests replace it.
    std::function<QString()> Now;

    // What the last successful LoadSession could not take over from the session log: lines the
    // reader rejected, and lines read but not marked for learning. Both would be gone after the
    // next save, so the first save that rewrites that log first keeps the original beside it
    // (base + ".log.sess" + kKeptLogSuffix, numbered when taken) and names it in KeptLogCopy.
    // A rejected last line without a line end is a write cut off by a crash: it needs no copy.
    static const QString kKeptLogSuffix;
    uint32_t LoadRejectedLines = 0;
    uint32_t LoadUnlearnedLines = 0;
    QString KeptLogCopy;
    // The status-log line that tells of the above; empty when the load dropped nothing.
    QString LoadReport() const;

    QString MakeSessionStamp() const;
    // The session folder followed by the stamp.
    QString ProposedBase() const;
    QString GetSessionName() const { return State.GetSessionName(); }

    // Writes the configuration and the whole session log. Both files are written beside the
    // old ones and renamed over them when complete; false with the reason when either failed
    // (the files on disk then hold the previous save).
    bool SaveSession(QString* Error = nullptr);
    // The same without waiting: what is saved is taken now (the points may go on learning, or
    // be cleared), the files are written on the saver's thread, and Done learns the outcome on
    // this thread (false with the reason). Saves are written in order; a
    // newer one that arrives while an older one still waits takes its place, and its Done.
    using TSaveDone = std::function<void(bool Ok, const QString& Error)>;
    void SaveSessionInBackground(TSaveDone Done = {});
    // Returns once the saves under way are written and booked.
    void WaitForSave();
    bool SavePending() const;
    bool SaveSessionConfig(const QString& Base, QString* Error = nullptr);
    // Reads the session and puts it in place of the points; changes nothing unless it loaded.
    // The view hears of the change.
    TSessionLoad LoadSession(const QString& Base);
    void CloseSessionLog();
    void ResetSessionLog();
    // Start-up: continues the last session (asking first unless AutoOpen), else starts a new
    // one. The session is read whole before it returns.
    void ContinueLastSession();
    // The same, but the last session's files are read on a worker thread while this one goes
    // on (StartupLoading meanwhile); it goes in as an opened one does, and a failure to read it
    // starts a new session as above.
    void ContinueLastSessionInBackground();
    // The start-up still reads the last session: nothing may change the learning yet.
    bool StartupLoading() const { return Opening.valid() && OpeningContinues; }
    // Told on this thread once a session under way has gone in, or its failure was told.
    std::function<void()> Opened;
    // "Новая сессия" (a session still opening goes in first).
    void NewSession();
    // "Открыть сессию": the dialog, then the files are read on a worker thread while this one
    // goes on; the chosen session takes the points' place once read (a timer of this thread
    // looks every 20 ms), or at WaitForOpen. A second one while one opens does nothing.
    void OpenSession();
    bool OpenPending() const;
    // The files are read, and wait to go in.
    bool OpenReadDone() const;
    // Returns once a session under way is open, or its failure told.
    void WaitForOpen();
    // Half sessions and the oldest sessions and general logs beyond their counts go, and so do
    // the temporary files of saves a crash cut off.
    void CleanupFolders();

private:
    TTunerState& State;
    ISessionView& View;

    // The session log that needs its original kept before the next rewrite; empty when none.
    QString LogToKeep;

    // The session being opened and its reading; the learning a load replaced, being freed.
    QString OpeningBase;
    bool OpeningContinues = false; // the start-up's: a failure starts a new session
    std::future<TSessionRead> Opening;
    QTimer OpenTimer;
    TDisposal Disposal;

    // Last: it goes first, and its outcomes reach the members above.
    TSessionSaver Saver;

    void OpenSessionLog(const QString& Base);
    void StartReading(const QString& Base, bool Continues);
    // A new session named by the date, as the start-up makes one.
    void StartNewAtStartup(const QString& Proposed);
    // A session became current: config.ini names it at once (a crash must not lose it), a
    // damaged lock section (LockError) is told, and the view hears of the change.
    void BecameCurrent(const QString& LockError = QString());
    // What was read goes in, without telling the view: the callers that go on to switch the
    // session tell it once, at the end.
    TSessionLoad Adopt(TSessionRead Read, const QString& Base);
    TSessionConfig ConfigSnapshot() const;
    void StartSave(TSaveDone Done);
    void SaveDone(TSessionSaveJob& Job, const TSessionSaveOutcome& Outcome);
    TFileDialogRequest SessionDialog(const QString& title, bool mustExist) const;
};

// The base path: every ".ini.sess" and ".log.sess" removed.
QString SessionBaseOf(QString path);

#pragma once

#include "UTunerState.h"

#include <QString>
#include <cstdint>
#include <functional>

struct TFileDialogRequest {
    QString Title;
    QString FileName; // proposed name, without folder
    QString InitialDir;
    QString Filter;     // Qt form: "Файл сесии (*.ini.sess)"
    QString DefaultExt; // without the dot
    bool FileMustExist = false;
};

// What the session flows need of the main window: questions, messages, file dialogs and the
// grid refresh. The main window implements it; tests fake it.
class ISessionView {
public:
    virtual ~ISessionView() = default;
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void ShowMessage(const QString& text) = 0;
    // The chosen path, or an empty text when the user cancels.
    virtual QString AskSaveFileName(const TFileDialogRequest& request) = 0;
    virtual QString AskOpenFileName(const TFileDialogRequest& request) = 0;
    virtual void RefreshGrid(bool Repaint) = 0;
    virtual void RefreshGridCaptions(bool Repaint) = 0;
    virtual void ReChangeCaption() = 0;
};

// Sessions: the configuration file (base + ".ini.sess", the firmware model in use) and the
// session log (base + ".log.sess", every kept sample) that carry the learning across runs.
class TObjSessions {
public:
    TObjSessions(TTunerState& State, ISessionView& View);

    // The current date and time in the regional formats; tests replace it.
    std::function<QString()> Now;
    // Why the last SaveSession failed; the files on disk then hold the previous save.
    QString LastError;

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
    // old ones and renamed over them when complete; false (LastError) when either failed.
    bool SaveSession();
    bool SaveSessionConfig(const QString& Base);
    // Changes nothing unless it returns true.
    bool LoadSession(const QString& Base, QString& Error);
    void CloseSessionLog();
    void ResetSessionLog();
    void ContinueLastSession();
    void NewSession();
    void OpenSession();
    // Half sessions and the oldest sessions and general logs beyond their counts go, and so do
    // the temporary files of saves a crash cut off.
    void CleanupFolders();

private:
    TTunerState& State;
    ISessionView& View;

    // The session log that needs its original kept before the next rewrite; empty when none.
    QString LogToKeep;

    void OpenSessionLog(const QString& Base);
    bool KeepOriginalLog();
    TFileDialogRequest SessionDialog(const QString& title, bool mustExist) const;
};

// The base path: every ".ini.sess" and ".log.sess" removed.
QString SessionBaseOf(QString path);

#pragma once

#include "ULearningHistory.h"
#include "UObjCtpProgram.h"
#include "UObjFileLog.h"
#include "UObjRt.h"
#include "UObjSettings.h"
#include "UObjStudy.h"
#include "UStudyStatus.h"

#include <QString>
#include <memory>
#include <vector>

// Where ProcessLogItem takes a sample.
struct TSampleRoad {
    const TSettingsControl* Control = nullptr; // the switches in force; the settings' when null
    TObjRtList* Replay = nullptr;              // a replayed sample's points; null: live
};

// The tuner's long-lived objects, without a window: the settings, the built-in and the imported
// firmware model, the operating points and the two log writers. The main window owns one;
// sessions, the CTP export and the command-line tool work on it headless.
class TTunerState {
public:
    // The built-in model and the points bound to it.
    explicit TTunerState(std::unique_ptr<TObjSettings> settings);

    TObjSettings& GetSettings() { return *Settings; }
    const TObjSettings& GetSettings() const { return *Settings; }
    // The points live as long as the state: the grid model holds them by reference.
    TObjRtList& GetRtList() { return *RtList; }
    const TObjRtList& GetRtList() const { return *RtList; }

    TObjCtpProgram& GetActiveCtpProgram();
    const TObjCtpProgram& GetActiveCtpProgram() const;
    const TObjCtpProgram& GetDefaultCtpProgram() const { return *DefaultCtpProgram; }
    bool IsCtpProgramImported() const { return CtpProgramImported; }
    // An imported firmware becomes the active model; the points take its grid and values
    // (those whose grid position changes are emptied, and lose their locks). Undoable.
    void UseImportedProgram(std::unique_ptr<TObjCtpProgram> Program);
    // A loaded session's model, points and locks become current: a model with a firmware name
    // is the imported one, one without replaces the built-in model. Points must be bound to
    // Model. The learning they replace is handed back, for the caller to free. The history ends.
    std::unique_ptr<TObjRtList> UseSessionModel(std::unique_ptr<TObjCtpProgram> Model,
                                                std::unique_ptr<TObjRtList> Points,
                                                const TRtLocks& Locks = {});

    // The locked points keep their learning and take no new samples, live or replayed.
    const TRtLocks& GetLocks() const { return Locks; }
    bool IsLocked(int RtNum) const { return RtNum >= 0 && RtNum < kRtCount && Locks[RtNum]; }

    // Undoable changes of the learning; Action names each in the menu ("Отменить: " + Action).
    // The points' learning is forgotten; their grid and firmware values stay.
    void ClearPoints(const std::vector<int>& RtNums, const QString& Action);
    // A point takes Point's samples and counts (the point view's "Сохранить").
    void ReplacePoint(int RtNum, TObjRt Point, const QString& Action);
    // Points bound to the active model take the place of all (a finished re-learning).
    void ReplacePoints(TObjRtList& Points, const QString& Action);
    void SetLocked(const std::vector<int>& RtNums, bool Locked, const QString& Action);
    // The last step taken back, or the last taken back done again; false when there is none.
    // Samples kept since the step stay: across a firmware import that moved grid nodes, every
    // sample kept since is sorted into the grid that comes back and judged there as a live one.
    bool Undo();
    bool Redo();
    const TLearningHistory& History() const { return Steps; }
    // A session switch: nothing before it can be undone.
    void EndHistory() { Steps.Clear(); }
    // A new session: no learning, no locks, no history; the model stays.
    void StartEmpty();

    // The writers; null when none is open. Setting one closes the one before.
    TObjFileLog* GetSessionLog() const { return SessionLog.get(); }
    void SetSessionLog(std::unique_ptr<TObjFileLog> Log) { SessionLog = std::move(Log); }
    TObjFileLog* GetGeneralLog() const { return GeneralLog.get(); }
    void SetGeneralLog(std::unique_ptr<TObjFileLog> Log) { GeneralLog = std::move(Log); }

    // The status line under the learning panel, written by the controller and by every sample.
    const TStatusLine& GetStatusLine() const { return StatusLine; }
    void SetStatusLine(const TStatusLine& Line) { StatusLine = Line; }

    // The file-name part of the current session's base path (setting LastName).
    QString GetSessionName() const;

    // The one road of every live or replayed sample: classified on the active grid, judged
    // under the settings (Road.Control, when given, stands in for the condition switches) with
    // the learning state carried from the previous sample, handed to its point (kept there
    // only when judged so) and counted there. A live sample then goes to the session log when
    // kept and to the general log, and the status line follows it; a replayed one (Road.Replay)
    // learns into those points instead and touches neither log nor status line. What a window
    // shows of it comes afterwards.
    void ProcessLogItem(TObjLogItem& LogItem, TObjStudy& Study, const TSampleRoad& Road);
    void ProcessLogItem(TObjLogItem& LogItem, TObjStudy& Study,
                        const TSettingsControl* Control = nullptr) {
        ProcessLogItem(LogItem, Study, TSampleRoad{Control, nullptr});
    }

    // A kept sample goes to the session log, every sample to the general log.
    void AddSessionLogItem(const TObjLogItem& LogItem);
    void AddGeneralLogItem(const TObjLogItem& LogItem);
    // A general log named after the session in the log folder ("-N" added while the name is
    // taken). Without Force it starts only when the setting AutoSave is on.
    void StartGeneralLog(bool Force);
    bool GeneralLogOpen() const { return GeneralLog != nullptr; }
    // Flushes and closes the general log; a log that never received a sample is deleted.
    void StopGeneralLog();

private:
    // Declaration order is destruction order reversed: the writers go before the settings that
    // the general log reads.
    std::unique_ptr<TObjSettings> Settings;
    std::unique_ptr<TObjCtpProgram> DefaultCtpProgram;
    std::unique_ptr<TObjCtpProgram> ImportedCtpProgram;
    bool CtpProgramImported = false;
    std::unique_ptr<TObjRtList> RtList;
    std::unique_ptr<TObjFileLog> SessionLog;
    std::unique_ptr<TObjFileLog> GeneralLog;
    TStatusLine StatusLine;
    TRtLocks Locks;
    TLearningHistory Steps;

    // The one way the active model changes: the model goes into its slot and becomes active.
    void UseModel(std::unique_ptr<TObjCtpProgram> Model, bool Imported);
    // Swaps the state with a step's other side (undo and redo alike).
    void Swap(TLearningStep& Step);
    // The same for a step that moves grid nodes: the samples taken since the last swap leave
    // their points before it and are sorted into the grid in force after it.
    void SwapGrid(TLearningStep& Step);
    std::vector<TObjLogItem> TakeLaterSamples(TLearningStep& Step);
    void Record(TLearningStep Step);
    // A judged sample goes to its point (unless the point is locked) and is counted there.
    void KeepOrCount(TObjLogItem& LogItem, TObjRtList& Points, const TSettingsControl& Control);
    TLearningStep::TPoint TakePoint(int RtNum);
};

// " " becomes "-", "/", "." and ":" become "_": names built from dates and session names.
QString CleanFileNamePart(QString text);

#pragma once

#include "UDisposal.h"
#include "UObjFileLogImport.h"
#include "URelearnJudge.h"
#include "URtHint.h"
#include "UStudyConditions.h"
#include "UTunerState.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <vector>

struct TRelearnResult {
    bool Finished = false;  // read and replayed to the end
    bool Cancelled = false; // stopped by the user: nothing changed
    QString Error;          // why the file could not be read as a log; empty otherwise
    QString LayoutName;     // another program's layout the log was read by
    bool SessionLog = false;
    uint64_t Read = 0;     // samples read
    uint64_t Kept = 0;     // of them kept by their points
    uint64_t Refused = 0;  // of them refused
    uint64_t BadLines = 0; // lines of the file that did not read as samples
    // Conditions the log has no columns for: they counted as met.
    std::vector<TUnjudgedCondition> Unjudged;
    // The conditions that refused most samples, most frequent first, at most three.
    std::vector<TRtFailure> Reasons;
    QString FileName; // the log's name, without its folder
};

// Re-learning from a recorded log: a general log (either layout, or another program's) or a
// session log is read and every sample runs through the live road (TTunerState::ProcessLogItem)
// under the settings in force at the start, with the learning state carried from line to line,
// into a copy of the points. Only Commit puts the copy in place, so a cancelled or failed run
// changes nothing; neither log is written meanwhile. The file is read and its samples judged in
// one pass on a worker thread (TRelearnJudge), piece by piece, so a long log is never held
// whole; Step only waits for it a slice at a time, so a window's event loop stays alive.
// Nothing else may feed samples into the points between the start and Commit: they would be
// lost.
class TRelearn {
public:
    // Format: 1 tabs, 2 commas; 0 tries the setting first and then the other. A file named
    // *.log.sess is read as a session log.
    TRelearn(TTunerState& State, const QString& FileName, int Format = 0);
    ~TRelearn();
    TRelearn(const TRelearn&) = delete;
    TRelearn& operator=(const TRelearn&) = delete;

    // Waits for the worker within BudgetMs; false once there is nothing more to do (Result()
    // tells how).
    bool Step(int BudgetMs);
    void Cancel();
    // 0..1: the share of the file read and judged.
    double Progress() const;
    const TRelearnResult& Result() const { return Outcome; }
    // Steps to the end; a Progress callback returning false cancels.
    const TRelearnResult& Run(const std::function<bool(double)>& OnProgress = {});
    // Puts the re-learned points in place of the tuner's, as one step that can be undone; only
    // once, after a finished run that was not cancelled. True when it did.
    bool Commit();

private:
    enum class TPhase { Reading, Done };

    TTunerState& State;
    QString FileName;
    TPhase Phase = TPhase::Reading;
    TLogReadWatch Watch;
    qint64 FileSize = 0;
    // The worker's while it reads: the points learned into and their judge.
    std::unique_ptr<TObjRtList> Work;
    std::unique_ptr<TRelearnJudge> Judge;
    std::future<std::unique_ptr<TObjFileLogImport>> Reading;
    bool Committed = false;
    TRelearnResult Outcome;
    // Large lists are freed on a worker: a million samples take longer than a slice.
    TDisposal Disposal;

    // Waits for the worker and frees what it worked on.
    void Drop();
    void Finish(std::unique_ptr<TObjFileLogImport> Log);
};

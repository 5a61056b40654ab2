#pragma once

#include "UObjFileLogImport.h"
#include "URtTrust.h"
#include "UStudyConditions.h"
#include "UTunerState.h"
#include "UWidebandSidecar.h"

#include <vector>

// Judges a log's samples as the reader hands them on, on the reader's thread: each runs the
// tuner's road (TTunerState::ProcessLogItem) into Points, with the learning state carried from
// line to line. The road runs in a state of its own that holds copies of the settings, the
// active model and the locks as they were at the start, so nothing the window's thread changes
// meanwhile is read, and the tuner's own points stay untouched.
class TRelearnJudge : public ILogSampleSink {
public:
    // State is read here only; Points must outlive the judge. The wideband's readings kept
    // beside the log at LogPath join its samples before they are judged.
    TRelearnJudge(const TTunerState& State, TObjRtList& Points, const QString& LogPath = {});

    void Begin(const TLogCaptionIndex& Columns) override;
    void Take(TObjLogList& Samples) override;

    // Of every sample judged.
    const TRtCounts& Counts() const { return Outcomes; }
    // Conditions the log has no columns for: they count as met.
    const std::vector<TUnjudgedCondition>& Unjudged() const { return Missing; }

private:
    TTunerState Road;
    TObjRtList& Points;
    TObjStudy Study;
    TSettingsControl Control;
    TRtCounts Outcomes;
    std::vector<TUnjudgedCondition> Missing;
    std::vector<TWidebandRow> WidebandRows;
    TWidebandMatcher Wideband{{}};
};

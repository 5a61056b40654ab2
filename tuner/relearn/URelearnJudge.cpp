#include "URelearnJudge.h"

#include <algorithm>

TRelearnJudge::TRelearnJudge(const TTunerState& State, TObjRtList& Points, const QString& LogPath)
    : Road(std::make_unique<TObjSettings>(State.GetSettings())), Points(Points),
      Control(State.GetSettings().Control) {
    // An unreadable file beside leaves the samples as the log alone tells them.
    if (!LogPath.isEmpty() && !ReadWidebandSidecar(LogPath, &WidebandRows)) WidebandRows.clear();
    auto model = std::make_unique<TObjCtpProgram>(State.GetActiveCtpProgram());
    auto own = std::make_unique<TObjRtList>(*model);
    Road.UseSessionModel(std::move(model), std::move(own), State.GetLocks());
}

void TRelearnJudge::Begin(const TLogCaptionIndex& Columns) {
    // A condition whose inputs the log lacks cannot be judged: it counts as met.
    const TObjSettings& settings = Road.GetSettings();
    Missing.clear();
    Control = ControlForLog(settings.Control, settings.Study, Columns, &Missing);
    Study.Reset();
    // Column 0 is the samples' time; without it the purge tail cannot be timed.
    Study.TimedSamples = std::find(Columns.begin(), Columns.end(), 0) != Columns.end();
    Outcomes = TRtCounts{};
    Wideband = TWidebandMatcher(WidebandRows);
}

void TRelearnJudge::Take(TObjLogList& Samples) {
    const TSampleRoad road{&Control, &Points};
    for (TObjLogItem& item : Samples.Items) {
        Wideband.Apply(item);
        Road.ProcessLogItem(item, Study, road);
        Outcomes.Count(item, Control);
    }
    Samples.Clear();
}

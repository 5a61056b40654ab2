#include "ULearningHistory.h"

#include <algorithm>
#include <utility>

namespace {
uint32_t Since(uint32_t Now, uint32_t Then) {
    return Now > Then ? Now - Then : 0;
}

TRtCounts CountsSince(const TRtCounts& Now, const TRtCounts& Then) {
    TRtCounts d;
    d.Seen = Since(Now.Seen, Then.Seen);
    d.Kept = Since(Now.Kept, Then.Kept);
    d.Locked = Since(Now.Locked, Then.Locked);
    for (size_t c = 0; c < d.Failed.size(); ++c)
        d.Failed[c] = Since(Now.Failed[c], Then.Failed[c]);
    return d;
}

void AddCounts(TRtCounts& To, const TRtCounts& More) {
    To.Seen += More.Seen;
    To.Kept += More.Kept;
    To.Locked += More.Locked;
    for (size_t c = 0; c < To.Failed.size(); ++c)
        To.Failed[c] += More.Failed[c];
}
} // namespace

void SwapStepPoint(TObjRt& Current, TLearningStep::TPoint& Step) {
    // Only what came after the last swap is copied: a few live samples, never the point's.
    std::vector<TObjLogItem> later;
    Current.LogList.ForEach(std::min(Step.Mark, Current.LogList.size()),
                            [&later](const TObjLogItem& item) { later.push_back(item); });
    const TRtCounts laterCounts = CountsSince(Current.Counts, Step.MarkCounts);
    std::swap(Current, Step.Other);
    if (Current.RtRpm == Step.Other.RtRpm && Current.RtDros == Step.Other.RtDros) {
        for (const TObjLogItem& item : later)
            Current.AddLogItem(item);
        AddCounts(Current.Counts, laterCounts);
    }
    Step.Mark = Current.LogList.size();
    Step.MarkCounts = Current.Counts;
}

size_t TLearningStep::HeldSamples() const {
    size_t n = Refused.size();
    for (const TPoint& p : Points)
        n += p.Other.LogList.size();
    return n;
}

void TLearningHistory::Dispose(std::deque<TLearningStep>& Steps) {
    if (Steps.empty()) return;
    Disposal.Dispose(std::make_unique<std::deque<TLearningStep>>(std::move(Steps)));
    Steps.clear();
}

size_t TLearningHistory::HeldSamples() const {
    size_t n = 0;
    for (const TLearningStep& s : Undos)
        n += s.HeldSamples();
    for (const TLearningStep& s : Redos)
        n += s.HeldSamples();
    return n;
}

void TLearningHistory::Record(TLearningStep Step, size_t MaxSamples) {
    Dispose(Redos);
    Undos.push_back(std::move(Step));
    std::deque<TLearningStep> dropped;
    size_t held = HeldSamples();
    while (Undos.size() > Depth || (held > MaxSamples && Undos.size() > 1)) {
        held -= Undos.front().HeldSamples();
        dropped.push_back(std::move(Undos.front()));
        Undos.pop_front();
    }
    Dispose(dropped);
}

void TLearningHistory::Undone() {
    Redos.push_back(std::move(Undos.back()));
    Undos.pop_back();
}

void TLearningHistory::Redone() {
    Undos.push_back(std::move(Redos.back()));
    Redos.pop_back();
}

void TLearningHistory::Clear() {
    Dispose(Undos);
    Dispose(Redos);
}

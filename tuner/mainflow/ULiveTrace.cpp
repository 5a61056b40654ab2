#include "ULiveTrace.h"

void TLiveTrace::Add(const TObjLogItem& s) {
    const int64_t t = s.CounterTime;
    // A clock that went back (a new run, a restarted controller) starts the trace afresh.
    if (!HasOrigin || t < Last) {
        Items.clear();
        Origin = t;
        HasOrigin = true;
    }
    Last = t;
    TPoint p;
    p.Seconds = static_cast<double>(t - Origin) / 100.0;
    p.Rpm = s.ItemRPM;
    p.Dros = s.ItemDros;
    p.Koef = s.ItemKoef;
    p.O2Voltage = s.ItemO2Voltage;
    WithWideband = s.WbState != 0;
    // A sample without a valid reading repeats the last lambda: a gap is no dive to zero.
    p.Lambda = s.StudyWideband ? s.WbLambda : (Items.empty() ? 1.0 : Items.back().Lambda);
    p.Kept = s.AdditIsSave;
    Items.push_back(p);
    while (!Items.empty() && Items.front().Seconds < p.Seconds - WindowSeconds)
        Items.pop_front();
    ++Changes;
}

void TLiveTrace::Clear() {
    Items.clear();
    HasOrigin = false;
    ++Changes;
}

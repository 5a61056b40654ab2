#pragma once

#include "UObjLogItem.h"

#include <cstdint>
#include <deque>

// The last stretch of live samples for the live chart: engine speed, throttle, correction
// coefficient and oxygen sensor voltage, kept samples marked. Appending is O(1) amortised.
class TLiveTrace {
public:
    struct TPoint {
        double Seconds = 0; // since the first sample of the trace
        double Rpm = 0;
        double Dros = 0;
        double Koef = 0;
        double O2Voltage = 0;
        double Lambda = 0; // the wideband's, where the sample has a valid reading
        bool Kept = false;
    };

    explicit TLiveTrace(double WindowSeconds = 60) : WindowSeconds(WindowSeconds) {}

    void Add(const TObjLogItem& LogItem);
    void Clear();
    const std::deque<TPoint>& Points() const { return Items; }
    // The last sample came with a wideband: the chart shows its lambda for the narrowband's
    // voltage.
    bool Wideband() const { return WithWideband; }
    // Bumped by every change: a chart redraws only when it moved on.
    uint64_t Version() const { return Changes; }
    double WindowSeconds;

private:
    std::deque<TPoint> Items;
    bool HasOrigin = false;
    int64_t Origin = 0;
    int64_t Last = 0;
    uint64_t Changes = 0;
    bool WithWideband = false;
};

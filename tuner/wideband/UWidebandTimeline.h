#pragma once

#include "UWidebandReading.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The recent readings in time order, bounded: the oldest go first. An ECU sample taken at t
// belongs to the gas the wideband reports Delay ms later, so At(t, Delay) reads the timeline
// there, between the two readings around that moment.
class TWidebandTimeline {
public:
    // About five minutes of a controller that sends twelve readings a second.
    explicit TWidebandTimeline(size_t Capacity = 4096, int64_t MaxGapMs = 250)
        : Capacity(Capacity), MaxGapMs(MaxGapMs) {}

    // Readings that arrive out of order (older than the newest) are dropped.
    void Add(const TWidebandReading& Reading);
    void Clear() { Readings.clear(); }
    size_t Size() const { return Readings.size(); }
    // The newest reading, NoData when there is none.
    TWidebandReading Latest() const;

    // The reading at TimeMs + DelayMs, lambda and AFR interpolated between the readings around
    // it, stamped with that moment. NoData when that moment is not covered (older than the
    // oldest kept, newer than the newest: not yet arrived) or the readings around it lie more
    // than MaxGapMs apart; a neighbour that is not valid gives its own state (warming, error).
    TWidebandReading At(int64_t TimeMs, int64_t DelayMs) const;
    // The mean of the readings within WindowMs around TimeMs + DelayMs: the mixture a held
    // point burns, without the closed loop's swing around it. Its state is At's at either edge
    // or of any reading within that is not valid; NoData when the window is not covered.
    TWidebandReading Around(int64_t TimeMs, int64_t DelayMs, int64_t WindowMs) const;

private:
    size_t Capacity;
    int64_t MaxGapMs;
    std::deque<TWidebandReading> Readings;
};

#pragma once

#include "ISampleGate.h"
#include "UWidebandDelay.h"
#include "UWidebandTimeline.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>

// The sample's own record of a controller's state (the states the learning tells apart).
TSampleWbState SampleStateOf(TWidebandState State);

// Joins each live sample with the wideband reading that belongs to it: the reading of the gas
// the sample's fuel made, which reaches the sensor and its controller the sensor's delay later.
// A sample waits here until the timeline has passed that moment, or until the wait is clearly
// over (the wideband fell silent: it goes on without a reading). While the delay is
// automatic, the gate keeps the narrowband's recent switching beside the readings and
// estimates it now and then.
class TWidebandGate : public ISampleGate {
public:
    // Before an estimate exists, the delay of a typical controller and its sensor.
    static constexpr int32_t kDefaultDelayMs = 150;
    // How long past its moment a sample waits for a late reading.
    static constexpr int64_t kWaitMs = 400;
    // A sample takes the mean lambda of this long around its moment: the closed loop swings the
    // mixture a few percent about once a second, and a single reading would carry that swing
    // into what the sample teaches (its coefficient swings too, but not in step with it).
    static constexpr int64_t kWindowMs = 1200;
    // How often (in samples) the automatic delay is estimated again: about half a minute.
    static constexpr int kEstimateEvery = 300;

    explicit TWidebandGate(std::function<int64_t()> Clock = WidebandClockMs);

    // A delay in ms (at most a second: no sensor lags more), or -1 to estimate it.
    void SetDelay(int32_t DelayMs) { FixedDelayMs = std::min(DelayMs, 1000); }
    int32_t DelayInForce() const;
    const TWidebandDelayEstimate& LastEstimate() const { return Estimate; }

    void AddReading(const TWidebandReading& Reading);
    const TWidebandTimeline& Readings() const { return Timeline; }

    void Take(const TObjLogItem& Item, std::vector<TObjLogItem>& Ready) override;
    void Drain(std::vector<TObjLogItem>& Ready) override;
    size_t Held() const { return Waiting.size(); }

    // Estimates the delay now from what the gate remembers.
    void Reestimate();

private:
    struct THeld {
        TObjLogItem Item;
        int64_t TimeMs = 0;
    };
    std::function<int64_t()> Clock;
    int32_t FixedDelayMs = -1;
    TWidebandDelayEstimate Estimate;
    TWidebandTimeline Timeline;
    std::deque<THeld> Waiting;
    // The last few minutes of both, for the estimate.
    std::deque<TNarrowbandSample> Narrowband;
    std::deque<TWidebandReading> Recent;
    int SinceEstimate = 0;

    void Release(THeld& Held, std::vector<TObjLogItem>& Ready);
};

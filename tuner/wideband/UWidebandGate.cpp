#include "UWidebandGate.h"

namespace {
// About three minutes of ECU samples at ten a second, and of a controller's readings.
constexpr size_t kKeptSamples = 2000;
constexpr size_t kKeptReadings = 2500;
} // namespace

TSampleWbState SampleStateOf(TWidebandState State) {
    switch (State) {
    case TWidebandState::Valid:
        return TSampleWbState::Valid;
    case TWidebandState::Warming:
        return TSampleWbState::Warming;
    case TWidebandState::HeaterCal:
    case TWidebandState::NeedsCalibration:
    case TWidebandState::FreeAirCal:
    case TWidebandState::O2Percent:
        return TSampleWbState::Calibrating;
    case TWidebandState::Error:
        return TSampleWbState::Error;
    case TWidebandState::NoData:
        break;
    }
    return TSampleWbState::NoData;
}

TWidebandGate::TWidebandGate(std::function<int64_t()> Clock) : Clock(std::move(Clock)) {}

int32_t TWidebandGate::DelayInForce() const {
    if (FixedDelayMs >= 0) return FixedDelayMs;
    return Estimate.NotEnoughData ? kDefaultDelayMs : Estimate.DelayMs;
}

void TWidebandGate::AddReading(const TWidebandReading& Reading) {
    Timeline.Add(Reading);
    Recent.push_back(Reading);
    while (Recent.size() > kKeptReadings)
        Recent.pop_front();
}

void TWidebandGate::Take(const TObjLogItem& Item, std::vector<TObjLogItem>& Ready) {
    const int64_t now = Clock();
    TNarrowbandSample n;
    n.TimeMs = now;
    n.Voltage = Item.ItemO2Voltage;
    n.Rich = Item.FlagO2Status;
    n.ClosedLoop = Item.FlagO2Start && Item.FlagO2Zone;
    Narrowband.push_back(n);
    while (Narrowband.size() > kKeptSamples)
        Narrowband.pop_front();
    if (FixedDelayMs < 0 && ++SinceEstimate >= kEstimateEvery) Reestimate();

    Waiting.push_back(THeld{Item, now});
    const int64_t delay = DelayInForce();
    const int64_t newest = Timeline.Size() > 0 ? Timeline.Latest().TimeMs : INT64_MIN;
    while (!Waiting.empty()) {
        THeld& h = Waiting.front();
        const int64_t moment = h.TimeMs + delay + kWindowMs / 2;
        if (newest < moment && now < moment + kWaitMs) break;
        Release(h, Ready);
        Waiting.pop_front();
    }
}

void TWidebandGate::Drain(std::vector<TObjLogItem>& Ready) {
    for (THeld& h : Waiting)
        Release(h, Ready);
    Waiting.clear();
}

void TWidebandGate::Release(THeld& Held, std::vector<TObjLogItem>& Ready) {
    const TWidebandReading r = Timeline.Around(Held.TimeMs, DelayInForce(), kWindowMs);
    TObjLogItem& item = Held.Item;
    item.WbState = static_cast<uint8_t>(SampleStateOf(r.State));
    item.WbLambda = r.IsValid() ? static_cast<float>(r.Lambda) : 0.0f;
    Ready.push_back(std::move(item));
}

void TWidebandGate::Reestimate() {
    SinceEstimate = 0;
    const std::vector<TNarrowbandSample> narrow(Narrowband.begin(), Narrowband.end());
    const std::vector<TWidebandReading> wide(Recent.begin(), Recent.end());
    const TWidebandDelayEstimate e = EstimateWidebandDelay(narrow, wide);
    // A poor estimate keeps the one before: a stretch without the closed loop says nothing.
    if (!e.NotEnoughData) Estimate = e;
}

#pragma once

#include "UWidebandReading.h"

#include <cstdint>
#include <vector>

// What an ECU sample says of the narrowband oxygen sensor: its voltage where the live data
// carries it (negative: not known), else its rich/lean flag, and whether the closed loop ran.
struct TNarrowbandSample {
    int64_t TimeMs = 0;
    double Voltage = -1;
    bool Rich = false;
    bool ClosedLoop = false;
};

struct TWidebandDelayEstimate {
    // Too few switches of the narrowband in closed loop, or too few wideband readings beside
    // them: DelayMs and Quality say nothing.
    bool NotEnoughData = true;
    int32_t DelayMs = 0;
    // How well the wideband's rich/lean side agrees with the narrowband's at that delay: 0 no
    // better than chance, 1 every reading.
    double Quality = 0;
    int32_t Switches = 0; // narrowband switches in closed loop
    int32_t Pairs = 0;    // wideband readings compared at the best delay
};

// The delay (0-1000 ms) of the wideband behind the ECU's samples: the one that best lines up the
// wideband's rich/lean side (lambda below or above 1) with the narrowband's while the closed loop
// runs, where the narrowband switches about once a second. Both series in time order, on one
// clock.
TWidebandDelayEstimate EstimateWidebandDelay(const std::vector<TNarrowbandSample>& Narrowband,
                                             const std::vector<TWidebandReading>& Wideband);

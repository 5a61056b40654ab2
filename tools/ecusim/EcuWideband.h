#pragma once

#include "EcuRandom.h"
#include "UWidebandReading.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

struct TEcuWidebandOptions {
    TWidebandProtocol Protocol = TWidebandProtocol::Innovate;
    // The controller reports the gas at its sensor this much later: the sensor's response and
    // the controller's filtering.
    int DelayMs = 150;
    // The heater brings the sensor to temperature after power-up; the controller says so.
    double WarmupSeconds = 4;
    // The controller's noise (SD, lambda).
    double NoiseSd = 0.003;
    // Chance per packet of a fault: an error word (Innovate) or a line of garbage (text).
    double FaultChance = 0.003;
    // The fuel's stoichiometric AFR: the controller's multiplier and its text AFR.
    double Stoichiometric = 14.7;
    uint32_t Seed = 1;
};

// A wideband controller: given the lambda of the gas at its sensor as time goes on, it sends
// what a controller of the protocol sends, at its pace (an Innovate packet every 81.92 ms, a
// text line every 100 ms): warm-up first, then the gas of DelayMs before, with noise and now and
// then a fault. Time is the controller's own, in ms since it was powered up.
class TEcuWideband {
public:
    explicit TEcuWideband(const TEcuWidebandOptions& Options = TEcuWidebandOptions());

    // The gas at the sensor now; returns the bytes sent up to NowMs. NowMs never goes back.
    std::vector<uint8_t> Step(int64_t NowMs, double Lambda);
    // What each packet or line sent carried, stamped with its time (the tests' truth).
    const std::vector<TWidebandReading>& Sent() const { return Log; }
    void KeepLog(bool Keep) { Keeping = Keep; }
    double PeriodMs() const;

private:
    TEcuWidebandOptions Options;
    EcuRandom::TStream Random;
    std::deque<std::pair<int64_t, double>> Gas; // the lambda at the sensor, by time
    double NextMs = 0;
    bool Keeping = false;
    std::vector<TWidebandReading> Log;

    double GasAt(int64_t Ms) const;
    TWidebandReading ReadingAt(int64_t Ms);
    void Encode(const TWidebandReading& Reading, bool Garbage, std::vector<uint8_t>& Out);
};

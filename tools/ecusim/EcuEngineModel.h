#pragma once

#include "UGridGeometry.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct TEcuModelOptions {
    // Start at working temperature instead of a cold start with a warm-up at idle.
    bool Warm = false;
    double StartTwat = 20;
    // From the cold start to 85 degrees at idle, in model seconds.
    double WarmupSeconds = 120;
    // Time held at each grid node of the sweep, and the ramp from one node to the next.
    double DwellSeconds = 2.5;
    double RampSeconds = 0.5;
    uint32_t Seed = 1;
};

// What the engine does at one instant of the drive cycle.
struct TEcuEngineState {
    double Rpm = 0;
    double Throttle = 0;
    double Twat = 20;
    double Tair = 25;
    bool Running = false;
    bool Idle = false;
    bool FuelCut = false;
    bool PowerEnrichment = false;
    bool O2Ready = false;
    bool O2Heat = false;
    bool O2Zone = false;
    bool O2Status = false;
    bool O2LastStatus = false;
    bool Adsorber = false;
    bool LastAdsorber = false;
    uint8_t KoefRaw = 128; // closed-loop correction: (raw + 128) / 256
    uint8_t AlfRaw = 128;  // mixture: (raw + 128) * 14.7 / 256
    double CycleAir = 0;   // air per cycle, the unit of BCN
    double Speed = 0;
    // The grid node the cycle is holding, or -1 while it moves between nodes.
    int NodeRpm = -1;
    int NodeDros = -1;
};

// A drive cycle over the tuner's default grid: a cold start and warm-up at idle, then sweeps
// through every throttle column, climbing the speed nodes with a dwell at each, each sweep
// ending in an overrun with fuel cut and a return to idle. The oxygen sensor switches in closed
// loop, the canister is purged now and then, full throttle enriches. Air per cycle comes from
// a known "true" filling table, and the closed-loop coefficient from a known correction, so
// learning can be checked against them. The state is a pure function of model time.
class TEcuEngineModel {
public:
    explicit TEcuEngineModel(const TEcuModelOptions& Options = TEcuModelOptions());

    TEcuEngineState StateAt(double Seconds) const;
    // The live-data block at that instant, from the answer's service identifier 61 on.
    std::vector<uint8_t> LiveData(double Seconds) const;
    static std::vector<uint8_t> EncodeLiveData(const TEcuEngineState& State);

    // The truth, by RPM index and throttle index.
    int TrueBcn(int RpmIndex, int DrosIndex) const;
    double TrueKoef(int RpmIndex, int DrosIndex) const;
    double TruePcn(int RpmIndex, int DrosIndex) const;
    const std::array<int32_t, 16>& GridRpm() const { return Rpm; }
    const std::array<int32_t, 16>& GridDros() const { return Dros; }

    double WarmupEnd() const;
    // One sweep over all sixteen throttle columns.
    double SweepSeconds() const;

    // The true BCN table as a CTP calibration export section.
    QString TruthCteText() const;
    bool WriteTruthCte(const QString& Path, QString* Error = nullptr) const;

private:
    TEcuModelOptions Options;
    std::array<int32_t, 16> Rpm{};
    std::array<int32_t, 16> Dros{};
    std::array<int, kRtCount> Bcn{};      // by point number (RtNumOf)
    std::array<uint8_t, kRtCount> Koef{}; // raw closed-loop correction per point
    std::array<double, kRtCount> FwPcn{}; // the firmware's PCN per point

    double LegSeconds() const;
    double Noise(double Seconds, int Channel) const;
    double AirAt(double Rpm, double Throttle) const;
    uint8_t KoefAt(double Rpm, double Throttle) const;
};

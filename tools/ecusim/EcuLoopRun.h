#pragma once

#include "EcuClosedLoop.h"
#include "EcuEngineModel.h"
#include "EcuRandom.h"

#include <cstdint>

// The closed loop's run from the start of the drive to the last time asked.
struct TEcuEngineModel::TLoopRun {
    TLoopRun(uint32_t Seed, double LoopNoise)
        : Loop(Seed, LoopNoise), Random(EcuRandom::Key(Seed, 0x300, 0)) {}
    TEcuClosedLoop Loop;
    EcuRandom::TStream Random;
    int64_t Steps = 0;
    double Vapour = 0;
    double Film = 0;
    double AirKick = 0;
    double DriftFast = 0, DriftSlow = 0, MafDrift = 0;
    double LastThrottle = 0;
    bool LastFuelCut = false;
};

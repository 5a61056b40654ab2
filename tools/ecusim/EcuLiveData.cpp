// The live-data block of a "Январь 5.1" as the engine model's state fills it.
#include "EcuEngineModel.h"

#include "EcuPhysics.h"

#include <algorithm>
#include <cmath>

using namespace EcuPhysics;

namespace {
constexpr double kWarmIdle = 850;
constexpr double kColdIdle = 1100;
// The injector: ms per mg of air at the stoichiometric mixture, and fuel density (kg/l).
constexpr double kInjectMsPerCycleAir = 0.0377;
constexpr double kFuelDensity = 0.74;

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

void PutWord(std::vector<uint8_t>& b, size_t at, double v) {
    const auto w = static_cast<uint16_t>(std::clamp(std::nearbyint(v), 0.0, 65535.0));
    b[at] = static_cast<uint8_t>(w & 0xFF);
    b[at + 1] = static_cast<uint8_t>(w >> 8);
}
} // namespace

std::vector<uint8_t> TEcuEngineModel::EncodeLiveData(const TEcuEngineState& s) {
    std::vector<uint8_t> b = {0x61, 0x01, 0x79, 0x92, 0, 0, 0, 0, 0,    0,    0, 0,   0,
                              0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0, 0,   0,
                              0,    0,    0,    0,    0, 0, 0, 0, 0x2B, 0xC8, 0, 0x01};
    b[4] =
        static_cast<uint8_t>((s.Running ? 0 : 1) | (s.Idle ? 2 : 0) | (s.PowerEnrichment ? 4 : 0) |
                             (s.FuelCut ? 8 : 0) | (s.O2Zone ? 16 : 0) | (s.Adsorber ? 64 : 0));
    b[5] = static_cast<uint8_t>((s.Idle ? 2 : 0) | (s.LastAdsorber ? 16 : 0) |
                                (s.O2LastStatus ? 64 : 0) | (s.O2Status ? 128 : 0));
    b[10] = ClampByte(s.Twat + 40);
    b[11] = s.AlfRaw;
    b[12] = ClampByte(s.Throttle);
    b[13] = ClampByte(s.Rpm / 40);
    // The idle speed counter runs in steps of 10 and saturates above idle range.
    b[14] = ClampByte(s.Rpm / 10);
    b[15] = ClampByte(s.Idle ? 33 + (90 - s.Twat) / 3 : 40);
    b[16] = b[15];
    b[17] = s.KoefRaw;
    const double advance =
        s.Running ? std::clamp(8 + s.Rpm / 250 - s.Throttle / 8, -10.0, 45.0) : 0;
    b[18] = static_cast<uint8_t>(static_cast<int8_t>(std::nearbyint(advance * 2)));
    b[19] = ClampByte(s.Speed);
    b[20] = ClampByte(((s.Running ? 14.1 : 12.3) - 5.2) / 0.05);
    b[21] = ClampByte((s.Twat < 80 ? kColdIdle - (s.Twat - 20) * 4 : kWarmIdle) / 10);
    b[22] = ClampByte((s.O2Status ? 0.75 : 0.15) / 1.25 * 256);
    b[23] = static_cast<uint8_t>((s.O2Ready ? 1 : 0) | (s.O2Heat ? 2 : 0));
    const double alf = (s.AlfRaw + 128) * kAfrStoichiometric / 256;
    const double massAir = s.CycleAir * s.Rpm * kMassAirPerCycleAirRpm;
    const bool off = s.FuelCut || !s.Running;
    const double inject = off ? 0 : s.CycleAir * kInjectMsPerCycleAir * kAfrStoichiometric / alf;
    const double fuelHourly = off ? 0 : massAir / alf / kFuelDensity;
    PutWord(b, 24, inject * 125);
    PutWord(b, 26, massAir * 10);
    PutWord(b, 28, s.CycleAir * 6);
    PutWord(b, 30, fuelHourly * 50);
    if (s.Speed > 0)
        PutWord(b, 32, std::min(511.0, fuelHourly / s.Speed * 100) * 128);
    else
        b[32] = b[33] = 0xFF;
    b[36] = ClampByte(s.Tair + 40);
    return b;
}

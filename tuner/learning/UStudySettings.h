#pragma once

#include <cstdint>

// The settings sections that learning reads; TObjSettings holds one of each.
struct TSettingsStudy {
    int32_t MinHit = 5;
    int32_t RpmDrosCycleCount = 4;
    int32_t RpmDrosRadiusRPM = 100;
    int32_t RpmDrosRadiusDros = 100;
    int32_t O2CycleCount = 3;
    int32_t O2CountSwitch = 1;
    bool O2LastCycle = true;
    int32_t Twat = 80;
    // Seconds after the canister purge ends in which the purge condition still blocks learning:
    // the vapour in the manifold outlasts the purge flag. 0: the flag alone decides.
    int32_t AdsorberTail = 0;
};

// Whether each learning condition takes part in AdditIsSave.
struct TSettingsControl {
    bool EngineWork = true;
    bool StanRpmDros = true;
    bool RadiusRpmDros = true;
    bool StanO2 = true;
    bool O2Start = true;
    bool Alf = true;
    bool TWAT = true;
    bool Adsorber = true;
    bool Fuel = true;
    // With a wideband configured: a sample needs its valid reading, which stands in for the
    // oxygen-sensor conditions (switching, closed loop, 14.7). Off: the wideband is only shown.
    bool Wideband = true;
};

#pragma once

#include "EcuRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The mixture control of a real engine in small time steps: the ECU injects for what its
// firmware expects times its correction coefficient, the engine burns what it really takes in,
// the resulting mixture reaches the oxygen sensor after a transport delay, and the ECU
// integrates the coefficient from the sensor's rich/lean state, a small jump at each switch and
// a ramp between, in the steps of the live-data byte. Disturbances (canister vapour, wall film
// after throttle moves and fuel cut) enter as extra fuel. No drive knowledge: the engine model
// feeds each step's inputs.
//
// The constants are calibrated on a real drive log of a warm car with an ECU of this family at
// 5 samples/s: the sensor's median half period about 1 s (10-90 % within 0.3-2 s), the
// coefficient's spread in a held point about 0.014 (SD), steps of at most ~0.15/s, and the
// first samples after a change of point about 0.01 off, settling within 3-4 samples.
namespace EcuLoop {
inline constexpr double kStep = 0.01;         // seconds per model step
inline constexpr double kJump = 2.0 / 256;    // coefficient jump at a sensor switch
inline constexpr double kRamp = 0.035;        // coefficient ramp per second between switches
inline constexpr double kSensorTau = 0.45;    // the sensor's and the exhaust's mixing lag
inline constexpr double kWanderSd = 0.010;    // slow wander of the engine's needs (SD)
inline constexpr double kWanderTau = 2.0;     // its correlation time, seconds
inline constexpr double kCycleNoiseSd = 0.03; // cycle-to-cycle mixture noise (SD)
// The engine's slower drift of its needs (fuel temperature and pressure, a rich or lean
// cylinder warming): two wanders of 6 s and 25 s, together about 1 % (SD), so that samples
// 5 s apart are not independent and a point's visits minutes apart differ.
inline constexpr double kDriftFastSd = 0.006;
inline constexpr double kDriftFastTau = 6.0;
inline constexpr double kDriftSlowSd = 0.008;
inline constexpr double kDriftSlowTau = 25.0;
// The air-flow sensor's slow drift (warming, dirt on the hot film): 0.7 % (SD) over minutes.
inline constexpr double kMafDriftSd = 0.007;
inline constexpr double kMafDriftTau = 150.0;
// Transport delay from the injector to the sensor: 0.5 s at idle air flow, down to 0.1 s.
double TransportDelay(double MassAirKgH);
} // namespace EcuLoop

// What the engine side gives one step.
struct TEcuLoopInput {
    // The ECU runs its closed loop (warm enough, sensor ready, neither fuel cut nor full load).
    bool Closed = false;
    bool FuelCut = false;
    // Fuel the ECU injects before its coefficient, relative to what the engine needs
    // (firmware filling and enrichments over the true filling): 1 when the firmware is right.
    double Demand = 1;
    // Extra fuel relative to the need: canister vapour, wall film (negative: leaner).
    double Extra = 0;
    double MassAir = 10; // kg/h, sets the transport delay
};

class TEcuClosedLoop {
public:
    // Noise scales the cycle-to-cycle noise and the fast wander (1: as measured).
    explicit TEcuClosedLoop(uint32_t Seed, double Noise = 1);

    void Step(const TEcuLoopInput& In);

    // The coefficient as the ECU holds it: a multiple of 1/256.
    double Koef() const { return K; }
    // The sensor says rich, now and one ECU cycle ago.
    bool SensorRich() const { return Rich; }
    bool SensorRichBefore() const;
    // The mixture leaving the engine now, relative to stoichiometric (positive: rich).
    double Mixture() const { return History.empty() ? 0 : History[Head]; }
    // The mixture of the gas at the oxygen sensor now, through the transport delay and the
    // exhaust's mixing: what the narrowband switches on and a wideband beside it measures.
    double SensedMixture() const { return Sensed; }

private:
    EcuRandom::TStream Random;
    double K = 1;
    double Fine = 1; // the integrator below the byte's resolution
    double Wander = 0;
    double Noise = 1;
    double Sensed = 0; // the delayed mixture through the sensor's lag
    bool Rich = false;
    std::vector<bool> RichBefore; // the last ECU cycle's sensor states, a ring
    size_t RichHead = 0;
    std::vector<double> History; // mixture per step, a ring
    size_t Head = 0;
};

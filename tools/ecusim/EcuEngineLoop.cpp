// The engine model's closed loop: the real ECU's mixture control stepped from the start of the
// drive, with the physical engine's disturbances and drifts.
#include "EcuEngineModel.h"
#include "EcuLoopRun.h"

#include "EcuPhysics.h"
#include "EcuRandom.h"

#include <algorithm>
#include <cmath>

using namespace EcuPhysics;

namespace {
// The engine's side of the mixture, calibrated against the same real drive as the loop.
constexpr double kVapourMax = 0.05;        // canister vapour at low air flow, share of the fuel
constexpr double kVapourAir = 40;          // kg/h above which the vapour's share falls
constexpr double kVapourOnTau = 1.0;       // seconds to fill the purge line
constexpr double kVapourOffTau = 1.5;      // seconds for the vapour to clear after the valve closes
constexpr double kFilmPerThrottle = 0.004; // wall film: lean per % of throttle opened
constexpr double kFilmAfterCut = 0.04;     // lean when fuel returns after a cut
constexpr double kFilmTau = 0.5;
constexpr double kAirKickPerThrottle = 0.008; // the manifold fills: the air flow overshoots
constexpr double kAirKickTau = 0.2;
constexpr double kAirNoiseSd = 0.01;     // the air-flow sensor's noise
constexpr double kWarmEnrichment = 0.06; // at 40 degrees, none from 80 on
// The leanest mixture the gas at the sensor is taken to have (lambda 10).
constexpr double kLeanestMixture = -0.9;
// Noise channel of the air-flow reading (EcuRandom keys).
constexpr uint64_t kChAirReading = 0x200;

double MassAirOf(const TEcuEngineState& s) {
    return s.CycleAir * s.Rpm * kMassAirPerCycleAirRpm;
}

// The enrichments the ECU adds on its own: warm-up, and the open loop's richer mixtures.
double Enrichment(const TEcuEngineState& s) {
    double d = 1 + kWarmEnrichment * std::clamp((80 - s.Twat) / 40, 0.0, 1.0);
    if (s.PowerEnrichment)
        d *= kAfrStoichiometric / kAfrFullLoad;
    else if (!s.ClosedLoop)
        d *= kAfrStoichiometric / kAfrOpenLoop;
    return d;
}

// A slow random wander (Ornstein-Uhlenbeck) of a given SD and correlation time, one step on.
double Wander(double Now, double Sd, double Tau, double Step, EcuRandom::TStream& Random) {
    const double a = std::exp(-Step / Tau);
    return Now * a + Sd * std::sqrt(1 - a * a) * Random.Normal();
}
} // namespace

void TEcuEngineModel::ApplyClosedLoop(double t, TEcuEngineState& s) const {
    using namespace EcuLoop;
    const std::lock_guard<std::mutex> hold(RunLock);
    const auto target = static_cast<int64_t>(std::floor(t / kStep + 1e-9));
    if (!Run || Run->Steps > target)
        Run = std::make_unique<TLoopRun>(Options.Seed, Options.LoopNoise);
    TLoopRun& r = *Run;
    const double vapourOffTau = std::max(kVapourOffTau, Options.PurgeTailSeconds);
    while (r.Steps < target) {
        ++r.Steps;
        const TEcuEngineState e = IdealStateAt(static_cast<double>(r.Steps) * kStep);
        const double massAir = MassAirOf(e);
        const double vapour =
            e.Adsorber ? kVapourMax * std::min(1.0, kVapourAir / std::max(massAir, 1.0)) : 0;
        r.Vapour += (vapour - r.Vapour) * kStep / (e.Adsorber ? kVapourOnTau : vapourOffTau);
        const double opened = e.Throttle - r.LastThrottle;
        r.Film = r.Film * std::exp(-kStep / kFilmTau) - kFilmPerThrottle * opened -
                 (r.LastFuelCut && !e.FuelCut ? kFilmAfterCut : 0);
        r.Film = std::clamp(r.Film, -0.2, 0.2);
        r.AirKick = r.AirKick * std::exp(-kStep / kAirKickTau) + kAirKickPerThrottle * opened;
        r.AirKick = std::clamp(r.AirKick, -0.3, 0.3);
        if (Options.SlowDrift) {
            r.DriftFast = Wander(r.DriftFast, kDriftFastSd, kDriftFastTau, kStep, r.Random);
            r.DriftSlow = Wander(r.DriftSlow, kDriftSlowSd, kDriftSlowTau, kStep, r.Random);
            r.MafDrift = Wander(r.MafDrift, kMafDriftSd, kMafDriftTau, kStep, r.Random);
        }
        r.LastThrottle = e.Throttle;
        r.LastFuelCut = e.FuelCut;
        TEcuLoopInput in;
        in.Closed = e.ClosedLoop;
        in.FuelCut = e.FuelCut || !e.Running;
        // The ECU fuels the air its sensor measures by its PCN interpolated at the point; the
        // engine needs its true air times the fuel need, which drifts slowly.
        const double measured = 1 + r.MafDrift;
        const double need = FuelNeedPcn(e.Rpm, e.Throttle) * (1 + r.DriftFast + r.DriftSlow);
        in.Demand = measured * FirmwarePcnAt(e.Rpm, e.Throttle) / need * Enrichment(e);
        in.Extra = r.Vapour + r.Film;
        in.MassAir = massAir;
        r.Loop.Step(in);
    }
    if (s.ClosedLoop)
        s.KoefRaw =
            static_cast<uint8_t>(std::clamp(std::nearbyint(r.Loop.Koef() * 256 - 128), 0.0, 255.0));
    // Lambda is the air over what the fuel burns, so a mixture 10 % rich is 1 / 1.1; even a
    // fuel cut leaves a trace of fuel in the gas.
    s.SensorLambda = 1 / (1 + std::max(r.Loop.SensedMixture(), kLeanestMixture));
    if (s.O2Ready) {
        s.O2Status = r.Loop.SensorRich();
        s.O2LastStatus = r.Loop.SensorRichBefore();
    } else {
        s.O2Status = s.O2LastStatus = false;
    }
    if (s.Running) {
        const auto slot = static_cast<int64_t>(std::llround(t * 1000));
        s.CycleAir *= (1 + r.MafDrift) * (1 + r.AirKick) *
                      (1 + kAirNoiseSd * EcuRandom::Normal(
                                             EcuRandom::Key(Options.Seed, kChAirReading, slot)));
    }
}

#include "EcuClosedLoop.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDelayMax = 0.5;
constexpr double kDelayMin = 0.1;
constexpr double kHysteresis = 0.001;
constexpr double kKoefMin = 0.75;
constexpr double kKoefMax = 1.25;
constexpr double kFuelCutMixture = -0.5; // far lean: only air
} // namespace

double EcuLoop::TransportDelay(double MassAirKgH) {
    const double above = std::max(0.0, MassAirKgH - 6);
    return kDelayMin + (kDelayMax - kDelayMin) * 12 / (12 + above);
}

TEcuClosedLoop::TEcuClosedLoop(uint32_t Seed)
    : Random(0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(Seed) * 0xBF58476D1CE4E5B9ull)),
      History(static_cast<size_t>(std::ceil(kDelayMax / EcuLoop::kStep)) + 2, 0.0) {}

double TEcuClosedLoop::Gaussian() {
    // splitmix64, two uniforms, Box-Muller: the same numbers on every platform.
    auto next = [this] {
        uint64_t z = (Random += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
    };
    const double u1 = next(), u2 = next();
    return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

void TEcuClosedLoop::Step(const TEcuLoopInput& In) {
    using namespace EcuLoop;
    // The engine's needs wander a little (fuel pressure, air temperature, load).
    const double a = std::exp(-kStep / kWanderTau);
    Wander = Wander * a + kWanderSd * std::sqrt(1 - a * a) * Gaussian();

    const double injected = In.Closed ? K : 1.0;
    double mixture = In.FuelCut ? kFuelCutMixture
                                : injected * In.Demand * (1 + In.Extra) * (1 + Wander) - 1 +
                                      kCycleNoiseSd * Gaussian();
    Head = (Head + 1) % History.size();
    History[Head] = mixture;

    // What the sensor sees left the engine one transport delay ago, and through its lag.
    const auto back = std::min(
        History.size() - 1, static_cast<size_t>(std::lround(TransportDelay(In.MassAir) / kStep)));
    const double arrived = History[(Head + History.size() - back) % History.size()];
    Sensed += (arrived - Sensed) * kStep / kSensorTau;
    RichBefore[1] = RichBefore[0];
    RichBefore[0] = Rich;
    const bool wasRich = Rich;
    if (Sensed > kHysteresis) Rich = true;
    if (Sensed < -kHysteresis) Rich = false;

    if (!In.Closed) return; // the coefficient is held while the loop is open
    if (Rich != wasRich) Fine += Rich ? -kJump : kJump;
    Fine = std::clamp(Fine + (Rich ? -kRamp : kRamp) * kStep, kKoefMin, kKoefMax);
    K = std::round(Fine * 256) / 256;
}

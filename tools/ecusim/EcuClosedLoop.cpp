#include "EcuClosedLoop.h"

#include "EcuPhysics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDelayMax = 0.5;
constexpr double kDelayMin = 0.1;
constexpr double kHysteresis = 0.001;
constexpr double kKoefMin = 0.75;
constexpr double kKoefMax = 1.25;
constexpr double kFuelCutMixture = -0.5; // far lean: only air
// The delay is longest below this air flow (kg/h) and halves again every so much above it.
constexpr double kDelayAirFloor = 6;
constexpr double kDelayAirHalving = 12;
// Model steps in one ECU cycle.
const size_t kCycleSteps =
    static_cast<size_t>(std::lround(EcuPhysics::kEcuCycleSeconds / EcuLoop::kStep));
} // namespace

double EcuLoop::TransportDelay(double MassAirKgH) {
    const double above = std::max(0.0, MassAirKgH - kDelayAirFloor);
    return kDelayMin + (kDelayMax - kDelayMin) * kDelayAirHalving / (kDelayAirHalving + above);
}

TEcuClosedLoop::TEcuClosedLoop(uint32_t Seed, double Noise)
    : Random(EcuRandom::Key(Seed, 0x100, 0)), Noise(Noise),
      RichBefore(std::max<size_t>(kCycleSteps, 1), false),
      History(static_cast<size_t>(std::ceil(kDelayMax / EcuLoop::kStep)) + 2, 0.0) {}

bool TEcuClosedLoop::SensorRichBefore() const {
    // The oldest of the ring: one ECU cycle before the current step.
    return RichBefore[RichHead];
}

void TEcuClosedLoop::Step(const TEcuLoopInput& In) {
    using namespace EcuLoop;
    // The engine's needs wander a little (fuel pressure, air temperature, load).
    const double a = std::exp(-kStep / kWanderTau);
    Wander = Wander * a + Noise * kWanderSd * std::sqrt(1 - a * a) * Random.Normal();

    const double injected = In.Closed ? K : 1.0;
    double mixture = In.FuelCut ? kFuelCutMixture
                                : injected * In.Demand * (1 + In.Extra) * (1 + Wander) - 1 +
                                      Noise * kCycleNoiseSd * Random.Normal();
    Head = (Head + 1) % History.size();
    History[Head] = mixture;

    // What the sensor sees left the engine one transport delay ago, and through its lag.
    const auto back = std::min(
        History.size() - 1, static_cast<size_t>(std::lround(TransportDelay(In.MassAir) / kStep)));
    const double arrived = History[(Head + History.size() - back) % History.size()];
    Sensed += (arrived - Sensed) * kStep / kSensorTau;
    RichBefore[RichHead] = Rich;
    RichHead = (RichHead + 1) % RichBefore.size();
    const bool wasRich = Rich;
    if (Sensed > kHysteresis) Rich = true;
    if (Sensed < -kHysteresis) Rich = false;

    if (!In.Closed) return; // the coefficient is held while the loop is open
    if (Rich != wasRich) Fine += Rich ? -kJump : kJump;
    Fine = std::clamp(Fine + (Rich ? -kRamp : kRamp) * kStep, kKoefMin, kKoefMax);
    K = std::round(Fine * 256) / 256;
}

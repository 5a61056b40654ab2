#include "EcuAirModel.h"

#include <algorithm>
#include <cmath>

namespace EcuAir {
namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kIntakesPerTurn = 0.5; // a four-stroke cylinder breathes every second turn

// Mass flow through an orifice per unit area at a pressure ratio, kg/(s m^2): subsonic
// isentropic flow, choked below the critical ratio (0.528 for air).
double FlowPerArea(double Ratio) {
    const double critical = std::pow(2 / (kGamma + 1), kGamma / (kGamma - 1));
    const double r = std::max(Ratio, critical);
    const double psi = std::sqrt(2 * kGamma / (kGamma - 1) *
                                 (std::pow(r, 2 / kGamma) - std::pow(r, (kGamma + 1) / kGamma)));
    return kDischarge * kAmbientPa / std::sqrt(kGasConstant * kAmbientK) * psi;
}

// What the engine draws at a manifold pressure ratio, kg/s.
double PumpedFlow(double Rpm, double Ratio) {
    const double density = Ratio * kAmbientPa / (kGasConstant * kAmbientK);
    return VolumetricEfficiency(Rpm) * density * kCylinderLitres * 1e-3 * 4 * kIntakesPerTurn *
           Rpm / 60;
}
} // namespace

double VolumetricEfficiency(double Rpm) {
    const double x = (Rpm - 4000) / 2600;
    return 0.80 + 0.13 * std::exp(-x * x);
}

double ThrottleAreaMm2(double Throttle) {
    const double closed = kClosedAngleDeg * kPi / 180;
    const double angle = closed + std::clamp(Throttle, 0.0, 100.0) / 100 * (kPi / 2 - closed);
    const double bore = kPi * kThrottleBoreMm * kThrottleBoreMm / 4;
    return bore * (1 - std::cos(angle) / std::cos(closed)) + kBypassMm2;
}

double ManifoldRatio(double Rpm, double Throttle) {
    if (Rpm <= 0) return 1;
    const double area = ThrottleAreaMm2(Throttle) * 1e-6;
    // The throttle's flow falls and the engine's rises with the manifold pressure: one
    // crossing, found by halving.
    double lo = 0, hi = 1;
    for (int k = 0; k < 50; ++k) {
        const double mid = (lo + hi) / 2;
        (area * FlowPerArea(mid) > PumpedFlow(Rpm, mid) ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double CycleAir(double Rpm, double Throttle) {
    const double ratio = ManifoldRatio(std::max(Rpm, 1.0), Throttle);
    const double density = ratio * kAmbientPa / (kGasConstant * kAmbientK);
    return VolumetricEfficiency(Rpm) * density * kCylinderLitres * 1e-3 * 1e6; // kg -> mg
}
} // namespace EcuAir

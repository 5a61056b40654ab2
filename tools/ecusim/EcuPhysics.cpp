#include "EcuPhysics.h"

#include <algorithm>
#include <cmath>

double EcuPhysics::FuelNeedPcn(double Rpm, double Throttle) {
    const double u = std::clamp(Rpm, 0.0, 8000.0) / 7650;
    const double v = std::clamp(Throttle, 0.0, 100.0) / 100;
    return 1.10 + 0.035 * std::sin(2.2 * u + 0.5) - 0.03 * v + 0.02 * std::cos(3 * v) * u;
}

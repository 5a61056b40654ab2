#pragma once

// Air per cycle of a four-stroke engine from physics rather than from a table: a butterfly
// throttle in front of the manifold, the engine pumping the manifold empty at its volumetric
// efficiency. Their flows balance at one manifold pressure; the cylinder fills at that
// pressure. So the filling climbs steeply over the first few percent of throttle, where the
// throttle alone limits the flow (the filling then falls as 1/speed), and saturates once the
// manifold nears the ambient pressure; in speed it follows the smooth efficiency curve.
namespace EcuAir {
// Air: the gas constant of dry air (J/(kg K)) and its ratio of specific heats.
inline constexpr double kGasConstant = 287.05;
inline constexpr double kGamma = 1.4;
// The standard atmosphere at 25 degrees: the truth's reference state (Pa, K).
inline constexpr double kAmbientPa = 101325;
inline constexpr double kAmbientK = 298.15;
// A 1.6-litre four-cylinder, the engines these ECUs run: litres per cylinder.
inline constexpr double kCylinderLitres = 0.4;
// A 52 mm throttle bore; the plate rests 6 degrees off square (a common closed angle); the
// discharge coefficient of a butterfly (0.7-0.85 in textbook flow tests).
inline constexpr double kThrottleBoreMm = 52;
inline constexpr double kClosedAngleDeg = 6;
inline constexpr double kDischarge = 0.8;
// The idle air bypass: what lets a closed throttle idle at about 850 rpm and 10 kg/h.
inline constexpr double kBypassMm2 = 15;

// Volumetric efficiency: 0.80 at the ends of the range, 0.93 at 4,000 rpm (a road engine).
double VolumetricEfficiency(double Rpm);
// The open flow area at a throttle position (0..100 %), bypass included, in mm^2.
double ThrottleAreaMm2(double Throttle);
// Manifold over ambient pressure where the throttle's flow meets the engine's.
double ManifoldRatio(double Rpm, double Throttle);
// Air per cylinder and cycle, mg: the unit of BCN.
double CycleAir(double Rpm, double Throttle);
} // namespace EcuAir

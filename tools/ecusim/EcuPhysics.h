#pragma once

// The numbers the simulated engine and ECU share, with their units and where they come from.
namespace EcuPhysics {
// The ECU's main cycle, s: it reads its sensors and updates the coefficient every 20 ms, so
// "the previous state" in its live data is one cycle back.
inline constexpr double kEcuCycleSeconds = 0.02;
// Air-fuel ratios by mass: petrol's stoichiometric ratio, and the open-loop mixtures of this
// ECU family's stock firmware (warm part load 13.6, full load 12.8).
inline constexpr double kAfrStoichiometric = 14.7;
inline constexpr double kAfrOpenLoop = 13.6;
inline constexpr double kAfrFullLoad = 12.8;
// Throttle (%) from which the stock firmware enriches for full load and opens its loop.
inline constexpr double kFullLoadThrottle = 75;
// Coolant temperature (degrees C) from which the closed loop runs.
inline constexpr double kClosedLoopTwat = 40;
// Mass air flow, kg/h, per unit of cycle air and rpm: four cylinders fill 120 times per rpm
// and hour at 1e-6 kg per mg, and the live data's cycle air is 1/1.07 of a mg (the ratio of
// the ECU's mass-flow and cycle-air columns in a real drive log).
inline constexpr double kMassAirPerCycleAirRpm = 1.2835e-4;

// The PCN the engine's fuel need asks for at a speed and throttle: injector flow, fuel
// pressure and wall wetting vary smoothly over the map, about 1.05 to 1.15 (the stock
// firmware's range in the working region).
double FuelNeedPcn(double Rpm, double Throttle);
} // namespace EcuPhysics

#pragma once

#include <vector>

// One stretch of the road drive. Engine speed is given as a position on the RPM grid (the node
// index, fractional), so that a pull moving it evenly spends about as long in each operating
// point as the tuner needs to learn it; throttle in percent. Both move linearly over the leg.
struct TRoadLeg {
    double Seconds = 0;
    double PosFrom = 0, PosTo = 0;
    double ThrottleFrom = 0, ThrottleTo = 0;
    bool Idle = false;  // stopped at idle speed, throttle closed; the positions do not count
    bool Purge = false; // the canister is purged
    int Gear = 0;       // 0 while stopped
};

// Where the drive is at one instant.
struct TRoadPoint {
    double Pos = 0;
    double Throttle = 0;
    bool Idle = false;
    bool Purge = false;
    // Engine speed held (a cruise), as opposed to a pull, a shift or a coast.
    bool Holding = false;
    int Gear = 0;
};

// A road-like lap, repeated: idle, pulling away, accelerating through the gears at part
// throttle, cruising at several speeds over small hills, coasting in overrun with fuel cut, a
// kick-down to full throttle now and then, braking to a stop. It never holds a closed throttle
// above idle speed except in overrun, nor opens fully below 2,000 rpm.
class TEcuRoadDrive {
public:
    TEcuRoadDrive();

    TRoadPoint At(double Seconds) const;
    double LapSeconds() const { return Lap; }
    const std::vector<TRoadLeg>& Legs() const { return Plan; }

private:
    std::vector<TRoadLeg> Plan;
    double Lap = 0;
};

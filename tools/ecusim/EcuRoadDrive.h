#pragma once

#include <cstdint>
#include <vector>

// How the driver holds an operating point: on the grid's nodes (the drive as planned), near
// them with a person's scatter (a held speed and throttle off the node by about 12 % of a cell,
// a different amount each time), anywhere in the cells around the node, or near the nodes in
// quick crossings of 2-6 s.
enum class TRoadStyle { OnNode, NearNode, Free, Quick };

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
    // The throttle is off its grid node on purpose (a style other than OnNode).
    bool OffNode = false;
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
    bool OffNode = false;
};

// A road-like lap, repeated: idle, pulling away, accelerating through the gears at part
// throttle, cruising at several speeds over small hills, coasting in overrun with fuel cut, a
// kick-down to full throttle now and then, braking to a stop. It never holds a closed throttle
// above idle speed except in overrun, nor opens fully below 2,000 rpm.
class TEcuRoadDrive {
public:
    // The seed chooses where each hold of a style other than OnNode sits and how long a quick
    // one lasts. Pass: a mountain pass ends the lap, steady climbs at high load.
    explicit TEcuRoadDrive(TRoadStyle Style = TRoadStyle::OnNode, uint32_t Seed = 1,
                           bool Pass = false);

    TRoadPoint At(double Seconds) const;
    double LapSeconds() const { return Lap; }
    const std::vector<TRoadLeg>& Legs() const { return Plan; }

private:
    std::vector<TRoadLeg> Plan;
    double Lap = 0;

    void Scatter(TRoadStyle Style, uint32_t Seed);
};

#include "EcuRoadDrive.h"

#include "EcuRandom.h"
#include "UObjCtpProgram.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {
// The tuner's default throttle grid, as the engine model has it: a leg holds a throttle on a
// node so that it stays well inside its point.
double NodeThrottle(int Node) {
    static const TCtpTableName dros = TObjCtpProgram().ValueDros;
    return dros[static_cast<size_t>(Node)];
}
// Grid nodes per second in a part-throttle pull: about two seconds in each point.
constexpr double kPullRate = 0.5;
constexpr double kHoldSeconds = 2.0;
// An open road's steady stretches: each throttle held long enough for a point to pass the
// learning conditions a few times over (about 1.5 s until the conditions hold, then a sensor
// switch each second or so), as a real drive taken for tuning holds them.
constexpr double kLadderHoldSeconds = 6.0;
constexpr double kLadderPullRate = 0.4;
constexpr double kLadderPurgeSeconds = 6.0;
constexpr double kShiftSeconds = 0.6;
// A person holding a point: off the node by a normal amount of this SD (cells), at most this.
constexpr double kPersonScatter = 0.12;
constexpr double kPersonScatterMax = 0.4;
// Quick crossings hold each point this long.
constexpr double kQuickMin = 2.0, kQuickMax = 6.0;
// Throttle the scatter keeps clear of: closed (overrun) and full load enrichment.
constexpr double kThrottleLow = 1.0, kThrottleHigh = 74.0;

// A throttle Cells of a cell off a node (negative: toward the node below).
double ThrottleOff(double Throttle, double Cells) {
    static const TCtpTableName dros = TObjCtpProgram().ValueDros;
    const auto at = std::find(dros.begin(), dros.end(), static_cast<int32_t>(Throttle));
    if (at == dros.end()) return Throttle;
    const size_t j = static_cast<size_t>(at - dros.begin());
    const double width =
        Cells > 0 ? (j < 15 ? dros[j + 1] - dros[j] : 0) : (j > 0 ? dros[j] - dros[j - 1] : 0);
    return std::clamp(Throttle + Cells * width, kThrottleLow, kThrottleHigh);
}

class TLapWriter {
public:
    std::vector<TRoadLeg>& Plan;

    void Idle(double Seconds, bool Purge = false) {
        TRoadLeg l;
        l.Seconds = Seconds;
        l.Idle = true;
        l.Purge = Purge;
        Plan.push_back(l);
    }
    void Pull(int Gear, int Dros, double From, double To) {
        Add(Gear, (To - From) / kPullRate, From, To, NodeThrottle(Dros));
    }
    // The clutch in and the throttle closed while the speed falls to the next gear's.
    void Shift(int Gear, double From, double To) { Add(Gear, kShiftSeconds, From, To, 0); }
    // Speed held over small hills: the throttle moves from node to node.
    void Cruise(int Gear, double Pos, std::initializer_list<int> Dros) {
        for (int j : Dros)
            Add(Gear, kHoldSeconds, Pos, Pos, NodeThrottle(j));
    }
    // A long steady stretch at one speed over rolling hills: the throttle steps through the
    // nodes From..To (either way), each held a while.
    // Halfway through, the canister is purged for a while, the throttle held.
    void Rolling(int Gear, double Pos, int From, int To) {
        const int step = To > From ? 1 : -1;
        for (int j = From;; j += step) {
            Add(Gear, kLadderHoldSeconds, Pos, Pos, NodeThrottle(j));
            if (j == (From + To) / 2)
                Add(Gear, kLadderPurgeSeconds, Pos, Pos, NodeThrottle(j), true);
            if (j == To) break;
        }
    }
    // Speeding up gently to the next steady stretch.
    void Climb(int Gear, int Dros, double From, double To) {
        Add(Gear, (To - From) / kLadderPullRate, From, To, NodeThrottle(Dros));
    }
    void Coast(int Gear, double From, double To, double Seconds, bool Purge = false) {
        Add(Gear, Seconds, From, To, 0, Purge);
    }
    void KickDown(int Gear, double From, double To, double Seconds) {
        Add(Gear, Seconds, From, To, 100, true);
    }

private:
    void Add(int Gear, double Seconds, double From, double To, double Throttle,
             bool Purge = false) {
        TRoadLeg l;
        l.Seconds = Seconds;
        l.PosFrom = From;
        l.PosTo = To;
        l.ThrottleFrom = l.ThrottleTo = Throttle;
        l.Gear = Gear;
        l.Purge = Purge;
        Plan.push_back(l);
    }
};
} // namespace

TEcuRoadDrive::TEcuRoadDrive(TRoadStyle Style, uint32_t Seed, bool Pass) {
    TLapWriter w{Plan};
    if (Pass) {
        // First a mountain pass: long climbs where the engine holds its speed with the throttle
        // near full, steps of the grade moving it between the top nodes; the ECU enriches there.
        w.Pull(1, 3, 2.5, 4.5);
        w.Shift(2, 4.5, 3.5);
        w.Pull(2, 8, 3.5, 7);
        w.Shift(3, 7, 6);
        for (double pos : {6.0, 7.0, 8.0, 9.0, 10.0, 11.0}) {
            w.Rolling(3, pos, 13, 15);
            w.Climb(3, 12, pos, pos + 1);
        }
        w.Coast(3, 12, 6, 6);
        w.Coast(2, 6, 2.3, 3);
        w.Idle(2);
    }
    // Open road: pulling away, then long steady stretches at one speed after another, the
    // throttle following the hills; a kick-down to overtake and the overrun after it.
    w.Idle(3);
    w.Pull(1, 3, 2.5, 3);
    w.Rolling(1, 3, 2, 9);
    w.Climb(2, 8, 3, 4);
    w.Rolling(2, 4, 9, 1);
    w.Climb(2, 2, 4, 5);
    w.Rolling(2, 5, 1, 10);
    w.Climb(3, 9, 5, 6);
    w.Rolling(3, 6, 10, 1);
    w.Climb(3, 3, 6, 7);
    w.Rolling(3, 7, 1, 11);
    w.Climb(4, 10, 7, 8);
    w.Rolling(4, 8, 11, 1);
    w.Climb(4, 4, 8, 9);
    w.Rolling(4, 9, 2, 12);
    w.Climb(5, 11, 9, 10);
    w.Rolling(5, 10, 12, 2);
    w.Climb(4, 5, 10, 11);
    w.Rolling(4, 11, 3, 12);
    w.Climb(4, 11, 11, 12);
    w.Rolling(4, 12, 12, 3);
    w.Climb(3, 6, 12, 13);
    w.Rolling(3, 13, 4, 12);
    w.KickDown(3, 13, 14, 6);
    w.Coast(3, 14, 12.6, 6, true);
    w.Coast(4, 12.6, 8, 4);
    // Town: pulling away, up through the gears, short cruises, a coast to the next light.
    w.Coast(3, 8, 2.3, 4);
    w.Idle(3);
    w.Pull(1, 2, 2.5, 4.5);
    w.Shift(2, 4.5, 3.5);
    w.Pull(2, 4, 3.5, 6.5);
    w.Shift(3, 6.5, 4.5);
    w.Pull(3, 6, 4.5, 8.5);
    w.Shift(4, 8.5, 6.5);
    w.Cruise(4, 7, {11, 12});
    w.Pull(4, 3, 6.5, 9.5);
    w.Cruise(4, 9, {4});
    w.Coast(4, 9.3, 6.6, 2.5);
    w.Pull(3, 8, 5.5, 9.5);
    w.Shift(4, 9.5, 7.5);
    w.Pull(4, 5, 7.5, 11.5);
    // Out of town: cruising, a kick-down to overtake and the overrun after it.
    w.Cruise(5, 11, {3, 6, 4, 8});
    w.KickDown(4, 10.6, 13.7, 2.5);
    w.Coast(4, 13.7, 10.5, 3.0, true);
    w.Pull(3, 10, 6.5, 12.5);
    w.Pull(3, 9, 12.5, 13.5);
    w.Coast(3, 13.4, 8.6, 2.5);
    w.Pull(4, 7, 8.5, 12.5);
    w.Cruise(5, 12, {5, 6, 9});
    w.Pull(3, 11, 7.5, 13.5);
    w.Coast(4, 13.4, 9.5, 2.5);
    w.Cruise(5, 10, {1, 2, 3});
    w.Pull(3, 12, 7.5, 13.5);
    w.Coast(3, 13.4, 7.5, 3);
    w.Pull(3, 13, 7.5, 13.5);
    w.Coast(4, 13.4, 8.5, 3);
    w.Cruise(5, 8, {1, 2});
    w.Pull(2, 1, 3.5, 7.5);
    w.Coast(2, 7.5, 2.3, 4);
    w.Idle(2, true);
    // Suburbs: gentler starts, slower cruises.
    w.Pull(1, 3, 2.5, 6.5);
    w.Shift(2, 6.5, 4.5);
    w.Pull(2, 5, 4.5, 7.5);
    w.Shift(3, 7.5, 5.5);
    w.Pull(3, 7, 5.5, 8.5);
    w.Shift(4, 8.5, 6.5);
    w.Pull(4, 9, 6.5, 11.5);
    w.Cruise(5, 10, {6, 4, 8});
    w.Cruise(5, 9, {6, 9});
    w.Coast(5, 9.4, 7.6, 2);
    w.Pull(4, 2, 4.5, 7.5);
    w.Coast(3, 7.4, 2.3, 3);
    w.Idle(1.5);
    w.Pull(1, 4, 2.5, 5.5);
    w.Shift(2, 5.5, 4.5);
    w.Pull(2, 6, 4.5, 5.5);
    w.Pull(2, 8, 5.5, 6.5);
    w.Cruise(3, 6, {10, 9, 7});
    w.Cruise(3, 5, {8, 7});
    w.Cruise(3, 4, {6, 5, 7, 8});
    w.Cruise(2, 3, {5, 6});
    // A hill road: long climbs in a low gear.
    w.Pull(3, 4, 4.5, 8.5);
    w.Pull(3, 2, 8.5, 11.5);
    w.Pull(3, 8, 11.5, 13.5);
    w.Cruise(3, 13, {7, 6, 5, 10});
    w.Cruise(4, 12, {4});
    w.Coast(4, 12.4, 6, 4);
    w.Coast(2, 6, 2.3, 2);
    w.Idle(2);
    Scatter(Style, Seed);
    for (const TRoadLeg& l : Plan)
        Lap += l.Seconds;
}

void TEcuRoadDrive::Scatter(TRoadStyle Style, uint32_t Seed) {
    if (Style == TRoadStyle::OnNode) return;
    using namespace EcuRandom;
    for (size_t k = 0; k < Plan.size(); ++k) {
        TRoadLeg& l = Plan[k];
        // A floored pedal is full throttle exactly; any other hold carries the person's scatter.
        if (l.Idle || l.ThrottleFrom <= 0 || l.ThrottleFrom >= 99) continue;
        const auto slot = static_cast<int64_t>(k);
        auto person = [&](uint64_t channel) {
            return std::clamp(kPersonScatter * Normal(Key(Seed, channel, slot)), -kPersonScatterMax,
                              kPersonScatterMax);
        };
        const bool free = Style == TRoadStyle::Free;
        const double dThrottle = free ? 0.5 * Signed(Key(Seed, 11, slot)) : person(12);
        l.ThrottleFrom = l.ThrottleTo = ThrottleOff(l.ThrottleFrom, dThrottle);
        l.OffNode = true;
        if (l.PosFrom != l.PosTo) continue; // a pull sweeps the speed anyway
        const double dPos = free ? 0.5 * Signed(Key(Seed, 13, slot)) : person(14);
        l.PosFrom = l.PosTo = std::clamp(l.PosFrom + dPos, 0.0, 15.0);
        if (Style == TRoadStyle::Quick)
            l.Seconds = kQuickMin + (kQuickMax - kQuickMin) * Unit(Key(Seed, 15, slot));
    }
}

TRoadPoint TEcuRoadDrive::At(double Seconds) const {
    double t = std::fmod(std::max(Seconds, 0.0), Lap);
    for (const TRoadLeg& l : Plan) {
        if (t >= l.Seconds) {
            t -= l.Seconds;
            continue;
        }
        const double f = t / l.Seconds;
        TRoadPoint p;
        p.Pos = l.PosFrom + (l.PosTo - l.PosFrom) * f;
        p.Throttle = l.ThrottleFrom + (l.ThrottleTo - l.ThrottleFrom) * f;
        p.Idle = l.Idle;
        p.Purge = l.Purge;
        p.Holding = !l.Idle && l.PosFrom == l.PosTo;
        p.Gear = l.Gear;
        p.OffNode = l.OffNode;
        return p;
    }
    TRoadPoint p; // the very end of the lap, past rounding
    p.Idle = true;
    return p;
}

/*
 * Collects kept samples at their operating points and derives the learned BCN and PCN, along with
 * how far they can be trusted. A kept sample goes into the packed store, the learning arrays, the
 * spread and the sums of its place around the node. The tier then weighs that spread, the drift
 * pooled from the whole list, and the shift caused by the places alone. Points reach their list
 * through Owner, so the list must set that pointer whenever it is constructed.
 */
#include "UObjRt.h"

#include <algorithm>
#include <cmath>

void TObjRt::AddLogItem(const TObjLogItem& LogItem) {
    if (!LogItem.AdditIsSave) return;
    LogList.Add(LogItem);
    // Rounded, then its low 16 bits; a value read from a log may be negative or huge, and a
    // direct cast of such a float to 16 bits is undefined.
    const double rounded = std::nearbyint(static_cast<double>(LogItem.ItemFlowAirCycle));
    // NaN and magnitudes from 9.0e18 up count as 0, as they may not fit 64 bits. The later
    // narrowing wraps: 70000 becomes 4464.
    const int64_t whole = std::fabs(rounded) < 9.0e18 ? static_cast<int64_t>(rounded) : 0;
    AddLearning(static_cast<uint16_t>(whole), SampleKoef(LogItem), LogItem.CounterTime);
    // The sample's place in cells from the node toward the neighbour on its side. A place
    // at or past the neighbour cannot be this point's (a record without its speed and throttle):
    // it counts as taken on the node.
    auto cells = [](double v, double node, double below, double above) {
        // With nodes at 840, 990 and 1170, a speed of 915 gives -0.5 and 1080 gives 0.5. At the
        // grid's edge the neighbour is the node itself, so the width is 0 and the sample counts as
        // on the node.
        const double width = v < node ? node - below : above - node;
        const double off = width > 0 ? (v - node) / width : 0.0;
        return std::abs(off) < 1 ? off : 0.0;
    };
    const double x = cells(LogItem.ItemRPM, RtRpm, RpmBelow, RpmAbove);
    const double y = cells(LogItem.ItemDros, RtDros, DrosBelow, DrosAbove);
    // Bit 0 means below the node in speed, bit 1 below it in throttle. PositionShift reads the
    // quarters by the same bits, so the two must change together.
    const size_t q = (x < 0 ? 1u : 0u) + (y < 0 ? 2u : 0u);
    Place.Count[q] += 1;
    Place.Rpm[q] += std::abs(x);
    Place.Dros[q] += std::abs(y);
    Place.Both[q] += std::abs(x * y);
}

// The arrays, the spread and HitCount must grow together. Place is not filled here, and
// PositionShift gives -1 for a listed point with hits but no places, so a list filled only this
// way needs PositionRule off.
void TObjRt::AddLearning(uint16_t Bcn, float Koef, uint32_t Time) {
    ArrayBCN.push_back(Bcn);
    ArrayKoef.push_back(Koef);
    Spread.Add(Bcn, Koef, Time);
    ++HitCount;
}

// Copies field by field, so a new field of the point needs its line here. Owner is left unset: the
// copy has no session drift and its PositionShift is 0.
TObjRt TObjRt::WithoutRecords() const {
    TObjRt bare;
    bare.HitCount = HitCount;
    bare.CtpBcn = CtpBcn;
    bare.CtpPcn = CtpPcn;
    bare.ArrayBCN = ArrayBCN;
    bare.ArrayKoef = ArrayKoef;
    bare.RtNum = RtNum;
    bare.RtDros = RtDros;
    bare.RtRpm = RtRpm;
    bare.Counts = Counts;
    bare.Spread = Spread;
    bare.Place = Place;
    bare.RpmBelow = RpmBelow;
    bare.RpmAbove = RpmAbove;
    bare.DrosBelow = DrosBelow;
    bare.DrosAbove = DrosAbove;
    return bare;
}

// Each call sums over all points of the list, so every standard error asked of a point costs such
// a pass.
TRtDrift TObjRt::SessionDrift() const {
    return Owner.List ? Owner.List->Drift() : TRtDrift{};
}

double TObjRt::PositionShift() const {
    const TObjRtList* list = Owner.List;
    if (!list || HitCount == 0 || CtpBcn == 0) return 0;
    const int i = RtRpmIndex(RtNum), j = RtDrosIndex(RtNum);
    auto firmware = [&](int di, int dj) {
        // Past the grid's edge the neighbour is the point itself, so its differences vanish.
        const int a = std::clamp(i + di, 0, kGridSize - 1),
                  b = std::clamp(j + dj, 0, kGridSize - 1);
        return static_cast<double>(list->GetByNum(static_cast<uint8_t>(RtNumOf(a, b))).CtpBcn);
    };
    const double f0 = CtpBcn;
    double sum = 0;
    for (size_t q = 0; q < 4; ++q) {
        const int di = q & 1 ? -1 : 1, dj = q & 2 ? -1 : 1;
        const double fx = firmware(di, 0), fy = firmware(0, dj), fxy = firmware(di, dj);
        // The bilinear formula summed over a quarter's samples at once. With f0 = 100, fx = 120
        // and a single sample half a cell away in speed, the sum is 110 and the shift 0.1.
        sum += Place.Count[q] * f0 + (fx - f0) * Place.Rpm[q] + (fy - f0) * Place.Dros[q] +
               (f0 - fx - fy + fxy) * Place.Both[q];
    }
    return sum / (HitCount * f0) - 1;
}

bool TObjRt::PositionBiased() const {
    if (!Owner.List || !Owner.List->PositionRule || Spread.Count < 2) return false;
    // The relative shift is scaled to BCN units to compare with the error: 0.1 at a mean of 200 is
    // 20, biased if the standard error is below 20.
    return std::abs(PositionShift() * Spread.MeanBcn) > SeBcn();
}

TRtTier TObjRt::GetTier(int32_t MinHit) const {
    const TRtTier tier = RtTier(Spread, MinHit, SessionDrift());
    // Only a Sure tier is lowered; the others pass unchanged.
    return tier == TRtTier::Sure && PositionBiased() ? TRtTier::Spread : tier;
}

void TObjRt::Clear() {
    ArrayBCN.clear();
    ArrayKoef.clear();
    LogList.Clear();
    HitCount = 0;
    Counts = {};
    Spread = {};
    Place = {};
}

float TObjRt::GetKoefLog() const {
    if (ArrayKoef.empty()) return 1.0f;
    float sum = 0;
    for (float k : ArrayKoef)
        sum += k;
    return sum / static_cast<float>(ArrayKoef.size());
}

uint16_t TObjRt::GetBcnLog() const {
    uint32_t v = 0;
    if (!ArrayBCN.empty()) {
        uint32_t sum = 0;
        for (uint16_t b : ArrayBCN)
            sum += b;
        v = static_cast<uint32_t>(std::nearbyint(static_cast<double>(sum) / ArrayBCN.size()));
    }
    // A learned mean that rounds to 0 falls back to the firmware value too.
    if (v == 0) v = CtpBcn; // a point without learning shows the firmware value
    // 680 is the most a table byte can express, 255 * 8 / 3.
    return static_cast<uint16_t>(std::min<uint32_t>(v, 680));
}

float TObjRt::GetPcnLog() const {
    const float p = CtpPcn * GetKoefLog();
    // Just under 255 / 128, the largest value a table byte can express. The cap also applies to a
    // point without learning, whose coefficient is 1.
    if (p > 1.99209f) return 1.99209f;
    if (p < 0) return 0;
    return p;
}

TObjRtList::TObjRtList(const TObjCtpProgram& program) {
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            TObjRt& rt = Items[static_cast<size_t>(RtNumOf(i, j))];
            rt.RtNum = static_cast<uint8_t>(RtNumOf(i, j));
            rt.RtDros = static_cast<uint8_t>(program.ValueDros[static_cast<size_t>(j)]);
            rt.RtRpm = static_cast<uint16_t>(program.ValueRPM[static_cast<size_t>(i)]);
        }
    SetProgramValues(program);
    Adopt();
}

TObjRtList::TObjRtList(const TObjRtList& Other)
    : Items(Other.Items), PositionRule(Other.PositionRule) {
    // Copying a point leaves its Owner empty, so the new list must claim its points. Assignment
    // between lists needs no such step, because TRtOwner keeps its pointer when assigned to.
    Adopt();
}

void TObjRtList::Adopt() {
    for (TObjRt& rt : Items)
        rt.Owner.List = this;
}

TRtDrift TObjRtList::Drift() const {
    TRtDriftEvidence sum;
    for (const TObjRt& rt : Items) {
        const TRtDriftEvidence e = rt.Spread.DriftEvidence();
        sum.Bcn += e.Bcn;
        sum.Koef += e.Koef;
        sum.Weight += e.Weight;
    }
    return DriftFromEvidence(sum);
}

void TObjRtList::SetProgramValues(const TObjCtpProgram& program) {
    for (int n = 0; n < kRtCount; ++n) {
        TObjRt& rt = Items[static_cast<size_t>(n)];
        const auto k = static_cast<size_t>(CtpTableIndexOfRt(n));
        rt.CtpBcn = static_cast<uint16_t>(program.ValueBCN[k]);
        rt.CtpPcn = static_cast<float>(program.ValuePCN[k]);
        const auto i = static_cast<size_t>(RtRpmIndex(n)), j = static_cast<size_t>(RtDrosIndex(n));
        // An edge node takes itself as the missing neighbour, which AddLogItem sees as a cell of
        // width 0.
        rt.RpmBelow = static_cast<uint16_t>(program.ValueRPM[i > 0 ? i - 1 : i]);
        rt.RpmAbove = static_cast<uint16_t>(program.ValueRPM[i < 15 ? i + 1 : i]);
        rt.DrosBelow = static_cast<uint8_t>(program.ValueDros[j > 0 ? j - 1 : j]);
        rt.DrosAbove = static_cast<uint8_t>(program.ValueDros[j < 15 ? j + 1 : j]);
    }
}

void TObjRtList::ImportCtpProgram(const TObjCtpProgram& program) {
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const int n = RtNumOf(i, j);
            TObjRt& rt = Items[static_cast<size_t>(n)];
            const int dros = program.ValueDros[static_cast<size_t>(j)];
            const int rpm = program.ValueRPM[static_cast<size_t>(i)];
            if (rt.RtNum != n || rt.RtDros != dros || rt.RtRpm != rpm) {
                // Drops the learning gathered at the old node; Owner survives the assignment.
                rt = TObjRt();
                rt.RtNum = static_cast<uint8_t>(n);
                rt.RtDros = static_cast<uint8_t>(dros);
                rt.RtRpm = static_cast<uint16_t>(rpm);
            }
        }
    // Must follow the loop, since a reset point has lost its firmware values and neighbours.
    SetProgramValues(program);
}

void TObjRtList::ImportLogList(const TObjLogList& list, bool CheckIsStudy) {
    // The learning arrays sized once: a long session's would otherwise keep growth slack.
    std::array<size_t, kRtCount> more{};
    for (const TObjLogItem& item : list.Items)
        if (item.AdditIsSave) ++more[item.AdditRtNum];
    for (size_t n = 0; n < Items.size(); ++n) {
        Items[n].ArrayBCN.reserve(Items[n].ArrayBCN.size() + more[n]);
        Items[n].ArrayKoef.reserve(Items[n].ArrayKoef.size() + more[n]);
    }
    // AddLogItem refuses unsaved samples itself, so CheckIsStudy only spares the call and does not
    // change the outcome.
    for (const TObjLogItem& item : list.Items)
        if (!CheckIsStudy || item.AdditIsSave) GetByNum(item.AdditRtNum).AddLogItem(item);
    for (TObjRt& rt : Items)
        rt.LogList.Pack();
}

void TObjRtList::Clear() {
    for (TObjRt& rt : Items)
        rt.Clear();
}

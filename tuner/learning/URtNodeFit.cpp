#include "URtNodeFit.h"

#include <algorithm>
#include <cmath>

double FirmwareBcnShape(const TObjRtList& Points, const TObjRt& Point, const TObjLogItem& Sample) {
    if (Point.CtpBcn == 0) return 1;
    // As TObjRt::AddLogItem places it: at or past the neighbour, on the node.
    auto cells = [](double v, double node, double below, double above) {
        const double width = v < node ? node - below : above - node;
        const double off = width > 0 ? (v - node) / width : 0.0;
        return std::abs(off) < 1 ? off : 0.0;
    };
    const double x = cells(Sample.ItemRPM, Point.RtRpm, Point.RpmBelow, Point.RpmAbove);
    const double y = cells(Sample.ItemDros, Point.RtDros, Point.DrosBelow, Point.DrosAbove);
    const int i = RtRpmIndex(Point.RtNum), j = RtDrosIndex(Point.RtNum);
    auto firmware = [&](int di, int dj) {
        const int a = std::clamp(i + di, 0, kGridSize - 1),
                  b = std::clamp(j + dj, 0, kGridSize - 1);
        return static_cast<double>(Points.GetByNum(static_cast<uint8_t>(RtNumOf(a, b))).CtpBcn);
    };
    const int di = x < 0 ? -1 : 1, dj = y < 0 ? -1 : 1;
    const double f0 = Point.CtpBcn, fx = firmware(di, 0), fy = firmware(0, dj),
                 fxy = firmware(di, dj);
    const double ax = std::abs(x), ay = std::abs(y);
    const double at =
        f0 * (1 - ax) * (1 - ay) + fx * ax * (1 - ay) + fy * (1 - ax) * ay + fxy * ax * ay;
    return at > 0 ? at / f0 : 1;
}

TObjRtList NodeFitted(const TObjRtList& Points, const TRtLocks& Locks) {
    // The copy holds the learning, not the samples' records: a long session's records are
    // large, and the preview makes this copy again as the session grows.
    TObjRtList fitted{TObjCtpProgram()};
    fitted.PositionRule = false;
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& from = Points.GetByNum(static_cast<uint8_t>(n));
        TObjRt& to = fitted.GetByNum(static_cast<uint8_t>(n));
        to = from.WithoutRecords();
        if (Locks[static_cast<size_t>(n)] || from.GetHitCount() == 0) continue;
        to.ArrayBCN.clear();
        to.ArrayKoef.clear();
        to.HitCount = 0;
        to.Spread = {};
        for (const TObjLogItem& sample : from.LogList) {
            // Rounded as the point rounds its own, after carrying.
            const double air = sample.ItemFlowAirCycle / FirmwareBcnShape(Points, from, sample);
            const double rounded = std::nearbyint(std::clamp(air, 0.0, 65535.0));
            to.AddLearning(static_cast<uint16_t>(rounded), SampleKoef(sample), sample.CounterTime);
        }
    }
    return fitted;
}

TPreparedTable PrepareLearnedTable(const TObjRtList& Points, TPrepareTable Table,
                                   const TPrepareOptions& Options, int32_t MinHit,
                                   const TRtLocks& Locks) {
    if (!Options.NodeFit)
        return PrepareTable(PrepareInputOf(Points, Table, MinHit, Locks), Options);
    TPreparedTable t =
        PrepareTable(PrepareInputOf(NodeFitted(Points, Locks), Table, MinHit, Locks), Options);
    t.Options = Options;
    return t;
}

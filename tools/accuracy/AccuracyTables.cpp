#include "AccuracyTables.h"

#include "UObjRt.h"

#include <cmath>

TTablePair LearnedTables(const TObjRtList& Points) {
    TTablePair t;
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = Points.GetByNum(static_cast<uint8_t>(n));
        t.Pcn[static_cast<size_t>(n)] = rt.GetPcnLog();
        t.Bcn[static_cast<size_t>(n)] = rt.GetBcnLog();
    }
    return t;
}

TTablePair FirmwareTables(const TObjRtList& Points) {
    TTablePair t;
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = Points.GetByNum(static_cast<uint8_t>(n));
        t.Pcn[static_cast<size_t>(n)] = rt.GetPcnProg();
        t.Bcn[static_cast<size_t>(n)] = rt.GetBcnProg();
    }
    return t;
}

void TTableError::Add(int Point, double Value, double Truth) {
    const double e = Truth != 0 ? (Value - Truth) / Truth * 100 : 0;
    ++Points;
    SumSquares += e * e;
    Sum += e;
    if (LargestPoint < 0 || std::abs(e) > std::abs(Largest)) {
        Largest = e;
        LargestPoint = Point;
    }
}

double TTableError::Rms() const {
    return Points ? std::sqrt(SumSquares / Points) : 0;
}

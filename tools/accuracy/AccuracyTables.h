#pragma once

#include "UCteRead.h"
#include "UGridGeometry.h"

#include <QString>
#include <array>

class TObjRtList;

// The learned tables of the points (GetPcnLog, GetBcnLog) and the firmware's.
TTablePair LearnedTables(const TObjRtList& Points);
TTablePair FirmwareTables(const TObjRtList& Points);

// The error of values against the truth, in % of the truth: RMS and the largest.
struct TTableError {
    int Points = 0;
    double SumSquares = 0;
    double Sum = 0;     // signed
    double Largest = 0; // signed, the largest in size
    int LargestPoint = -1;

    void Add(int Point, double Value, double Truth);
    double Rms() const;
};

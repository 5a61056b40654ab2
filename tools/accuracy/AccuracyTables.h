#pragma once

#include "UGridGeometry.h"

#include <QString>
#include <array>

class TObjRtList;

// Both tables by point number (RPM index * 16 + throttle index).
struct TTablePair {
    std::array<double, kRtCount> Pcn{};
    std::array<double, kRtCount> Bcn{};
};

// The learned tables of the points (GetPcnLog, GetBcnLog) and the firmware's.
TTablePair LearnedTables(const TObjRtList& Points);
TTablePair FirmwareTables(const TObjRtList& Points);

// A .cte file with both sections, in either order; values with a decimal point or comma.
// False with the reason (file and line) when a section is missing, a point is missing or
// repeated, or a value does not read.
bool ReadCteTables(const QString& Path, TTablePair& Out, QString* Error = nullptr);

// The error of values against the truth, in % of the truth: RMS and the largest.
struct TTableError {
    int Points = 0;
    double SumSquares = 0;
    double Largest = 0; // signed, the largest in size
    int LargestPoint = -1;

    void Add(int Point, double Value, double Truth);
    double Rms() const;
};

// "X5Z7": the point as a .cte line names it.
QString CtePointName(int Point);

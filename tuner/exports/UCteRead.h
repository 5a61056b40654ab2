#pragma once

#include "UGridGeometry.h"

#include <QString>
#include <array>

// Reading back what UCteExport writes (or another program's .cte of both tables).

// Both tables by point number (RPM index * 16 + throttle index).
struct TTablePair {
    std::array<double, kRtCount> Pcn{};
    std::array<double, kRtCount> Bcn{};
};

// A .cte file with both sections, in either order; values with a decimal point or comma.
// False with the reason (file and line) when a section is missing, a point is missing or
// repeated, or a value does not read.
bool ReadCteTables(const QString& Path, TTablePair& Out, QString* Error = nullptr);

// "X5Z7": the point as a .cte line names it.
QString CtePointName(int Point);

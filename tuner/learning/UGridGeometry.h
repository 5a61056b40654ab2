#pragma once

// The operating-point grid: 16 engine speeds by 16 throttle positions. Points are numbered
// with the RPM index as the row (RPM index * 16 + throttle index); the firmware's BCN and PCN
// tables are stored the other way round, with the throttle index as the row. Every conversion
// between indexes, point numbers and table elements goes through these functions.

inline constexpr int kGridSize = 16;
inline constexpr int kRtCount = kGridSize * kGridSize;

// Point number of RPM index RpmIndex and throttle index DrosIndex, 0..255.
constexpr int RtNumOf(int RpmIndex, int DrosIndex) {
    return RpmIndex * kGridSize + DrosIndex;
}
constexpr int RtRpmIndex(int RtNum) {
    return RtNum / kGridSize;
}
constexpr int RtDrosIndex(int RtNum) {
    return RtNum % kGridSize;
}

// The grid on screen has a header row and column in front of the points: grid column
// (row) c shows throttle (RPM) index c - 1; grid coordinates run 0..kGridSize.
inline constexpr int kGridCells = kGridSize + 1;
constexpr int GridCellOfPointIndex(int Index) {
    return Index + 1;
}
constexpr int PointIndexOfGridCell(int GridCell) {
    return GridCell - 1;
}
constexpr bool IsDataGridCell(int GridCol, int GridRow) {
    return GridCol >= 1 && GridCol < kGridCells && GridRow >= 1 && GridRow < kGridCells;
}

// Element of a firmware table (ValueBCN, ValuePCN) at RPM index RpmIndex and throttle index
// DrosIndex.
constexpr int CtpTableIndex(int RpmIndex, int DrosIndex) {
    return DrosIndex * kGridSize + RpmIndex;
}
// The table element that holds the firmware value of point RtNum.
constexpr int CtpTableIndexOfRt(int RtNum) {
    return CtpTableIndex(RtRpmIndex(RtNum), RtDrosIndex(RtNum));
}

static_assert(RtNumOf(RtRpmIndex(37), RtDrosIndex(37)) == 37);
static_assert(CtpTableIndexOfRt(RtNumOf(3, 12)) == 12 * kGridSize + 3);
static_assert(PointIndexOfGridCell(GridCellOfPointIndex(15)) == 15 && !IsDataGridCell(0, 3) &&
              !IsDataGridCell(3, kGridCells) && IsDataGridCell(kGridSize, 1));

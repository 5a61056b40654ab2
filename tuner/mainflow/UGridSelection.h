#pragma once

#include "UGridGeometry.h"

#include <algorithm>

// A cell of the grid: throttle index, RPM index.
struct TGridCell {
    int Col = 0;
    int Row = 0;
    bool operator==(const TGridCell&) const = default;
};

// A block of cells, corners ordered (throttle and RPM indexes).
struct TGridBlock {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int Col, int Row) const {
        return Col >= Left && Col <= Right && Row >= Top && Row <= Bottom;
    }
    int Size() const { return (Right - Left + 1) * (Bottom - Top + 1); }
    bool operator==(const TGridBlock&) const = default;
};

// The grid's selection, held in this one place: the selected cell ("Текущая точка", the cell
// the live follow moves) and the selected block, which the edit commands act on. The grid
// widget draws it and the flows change it.
class TGridSelection {
public:
    const TGridCell& Cell() const { return Selected; }
    const TGridBlock& Block() const { return Cells; }

    // Any new selection of a cell is a block of that one cell.
    void SelectCell(int Col, int Row) {
        Selected = {Col, Row};
        Cells = {Col, Row, Col, Row};
    }
    // A block with any two corners, kept inside the grid.
    void SelectBlock(int Col1, int Row1, int Col2, int Row2) {
        const auto inGrid = [](int v) { return std::clamp(v, 0, kGridSize - 1); };
        Cells = {inGrid(std::min(Col1, Col2)), inGrid(std::min(Row1, Row2)),
                 inGrid(std::max(Col1, Col2)), inGrid(std::max(Row1, Row2))};
    }

private:
    TGridCell Selected;
    TGridBlock Cells;
};

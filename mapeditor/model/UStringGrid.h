#pragma once

#include <QString>

// The editor's string grid as the model sees it: columns by rows, row 0 the header, the last
// row the entry row. The window adapts its table widget to it; tests use a plain one.
class TStringGrid {
public:
    virtual ~TStringGrid() = default;
    virtual int RowCount() const = 0;
    virtual QString Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const QString& text) = 0;
};

class TCalibrationList;

// The descriptions of rows 1 .. RowCount()-2; the entry row is never taken.
TCalibrationList GridToList(const TStringGrid& grid);

constexpr int kGridColumnCount = 11;
// Header texts of the grid's 11 columns.
QString GridColumnHeader(int column);

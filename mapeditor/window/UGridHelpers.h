#pragma once

#include "UStringGrid.h"

#include <vector>

class QTableWidget;

// Column widths of the map editor's grid: every column but the first is as wide as its
// documented width, or wider where its header or a cell needs more (Needed); the first column
// (the names) takes the room that is left of Available, but never less than MinFirst.
std::vector<int> FitColumnWidths(const std::vector<int>& Documented, const std::vector<int>& Needed,
                                 int Available, int MinFirst);

// Deletes one row of a table: it becomes the current row, every row below moves up by one and
// the last row is dropped.
void GridDeleteRow(int row, QTableWidget* grid);

// The map editor's table seen as a string grid whose row 0 is the header: grid row r is table
// row r-1.
class TTableGrid : public TStringGrid {
public:
    explicit TTableGrid(QTableWidget* table) : Table(table) {}
    int RowCount() const override;
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;

private:
    QTableWidget* Table;
};

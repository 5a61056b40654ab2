#pragma once

#include "UCalibration.h"
#include "UStringGrid.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

// The map between a load and a save: the texts of the editor's grid. As a string grid, row 0 is
// the header and the last row the entry row, which is never saved; as a table model (what the
// window's view draws and edits) the header is the model's header and table row r is grid row
// r + 1. Cells hold text as typed; they are read back only when the map is saved.
class TMapGrid : public QAbstractTableModel, public TStringGrid {
public:
    // The header and one empty entry row.
    TMapGrid();

    int RowCount() const override;
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Never the entry row.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text of table row `row` (the header excluded), empty outside the table.
    QString Text(int row, int column) const;
    // The header and one emptied entry row.
    void ClearGrid();
    // Each description into a new row above the entry row, in list order.
    void Fill(const TCalibrationList& list);
    // A new entry row at the bottom; the old one becomes a row that is saved.
    void AddRow();
    // The descriptions the grid holds, the entry row excluded.
    TCalibrationList List() const;

private:
    QStringList Header;
    std::vector<QStringList> Rows; // table rows; the last is the entry row
};

// Table row `row` goes and the rows below move up by one; the entry row and rows outside the
// table are left.
void GridDeleteRow(int row, TMapGrid& grid);

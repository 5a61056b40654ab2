#include "UGridHelpers.h"

#include <algorithm>

#include <QTableWidget>

void GridDeleteRow(int row, QTableWidget* grid) {
    if (row < 0 || row >= grid->rowCount()) return;
    grid->setCurrentCell(row, grid->currentColumn() < 0 ? 0 : grid->currentColumn());
    for (int r = row + 1; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* below = grid->item(r, c);
            const QString text = below ? below->text() : QString();
            QTableWidgetItem* item = grid->item(r - 1, c);
            if (item)
                item->setText(text);
            else if (!text.isEmpty())
                grid->setItem(r - 1, c, new QTableWidgetItem(text));
        }
    grid->setRowCount(grid->rowCount() - 1);
}

int TTableGrid::RowCount() const {
    return Table->rowCount() + 1;
}

QString TTableGrid::Cell(int column, int row) const {
    if (row == 0) {
        const QTableWidgetItem* header = Table->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = Table->item(row - 1, column);
    return item ? item->text() : QString();
}

void TTableGrid::SetCell(int column, int row, const QString& text) {
    if (row == 0) {
        Table->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        return;
    }
    if (QTableWidgetItem* item = Table->item(row - 1, column))
        item->setText(text);
    else
        Table->setItem(row - 1, column, new QTableWidgetItem(text));
}

std::vector<int> FitColumnWidths(const std::vector<int>& Documented, const std::vector<int>& Needed,
                                 int Available, int MinFirst) {
    std::vector<int> widths(Documented.size(), 0);
    int others = 0;
    for (size_t c = 1; c < Documented.size(); ++c) {
        widths[c] = std::max(Documented[c], c < Needed.size() ? Needed[c] : 0);
        others += widths[c];
    }
    if (!widths.empty()) widths[0] = std::max(MinFirst, Available - others);
    return widths;
}

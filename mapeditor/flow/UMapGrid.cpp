#include "UMapGrid.h"

#include <QSignalBlocker>

namespace {
QStringList EmptyRow() {
    return QStringList(kGridColumnCount);
}
} // namespace

TMapGrid::TMapGrid() : Rows{EmptyRow()} {
    for (int c = 0; c < kGridColumnCount; ++c)
        Header << GridColumnHeader(c);
}

int TMapGrid::RowCount() const {
    return static_cast<int>(Rows.size()) + 1;
}

QString TMapGrid::Cell(int column, int row) const {
    if (row == 0) return Header.value(column);
    return Text(row - 1, column);
}

void TMapGrid::SetCell(int column, int row, const QString& text) {
    if (column < 0 || column >= kGridColumnCount) return;
    if (row == 0) {
        Header[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    setData(index(row - 1, column), text);
}

int TMapGrid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TMapGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumnCount;
}

QVariant TMapGrid::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return Rows[static_cast<size_t>(index.row())][index.column()];
}

bool TMapGrid::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    QString& cell = Rows[static_cast<size_t>(index.row())][index.column()];
    const QString text = value.toString();
    if (cell == text) return true;
    cell = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TMapGrid::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TMapGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Header.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString TMapGrid::Text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(Rows.size())) return {};
    return Rows[static_cast<size_t>(row)].value(column);
}

void TMapGrid::ClearGrid() {
    beginResetModel();
    Rows.assign(1, EmptyRow());
    endResetModel();
}

void TMapGrid::Fill(const TCalibrationList& list) {
    if (list.Items.empty()) return;
    const int first = static_cast<int>(Rows.size()) - 1;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(list.Items.size()) - 1);
    {
        const QSignalBlocker quiet(this); // the rows are announced as inserted, not as changed
        for (const TCalibration& item : list.Items) {
            Rows.insert(Rows.end() - 1, EmptyRow());
            item.GridSave(*this, RowCount() - 2);
        }
    }
    endInsertRows();
}

void TMapGrid::AddRow() {
    const int row = static_cast<int>(Rows.size());
    beginInsertRows(QModelIndex(), row, row);
    Rows.push_back(EmptyRow());
    endInsertRows();
}

bool TMapGrid::removeRows(int row, int count, const QModelIndex& parent) {
    // The entry row at the bottom always stays.
    if (parent.isValid() || count < 1 || row < 0 || row + count > static_cast<int>(Rows.size()) - 1)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    Rows.erase(Rows.begin() + row, Rows.begin() + row + count);
    endRemoveRows();
    return true;
}

TCalibrationList TMapGrid::List() const {
    return GridToList(*this);
}

void GridDeleteRow(int row, TMapGrid& grid) {
    grid.removeRow(row);
}

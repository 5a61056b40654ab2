#include "UStringGrid.h"

#include "NumberFormat.h"
#include "UCalibration.h"

#include <array>

namespace {
void LoadInt(const TStringGrid& grid, int column, int row, int32_t& field) {
    int32_t v = 0;
    if (ParseInteger(grid.Cell(column, row), v)) field = v;
}

void LoadReal(const TStringGrid& grid, int column, int row, double& field) {
    double v = 0;
    if (ParseRegionalReal(grid.Cell(column, row), v)) field = v;
}
} // namespace

QString GridColumnHeader(int column) {
    static const std::array<const char16_t*, kGridColumnCount> headers = {
        u"Имя",   u"Id",  u"IdCtp", u"Тип Табл.", u"Тип Тарир.", u"Адрес",
        u"Длина", u"Шаг", u"Смещ.", u"Делит.",    u"Мульпликат."};
    if (column < 0 || column >= kGridColumnCount) return QString();
    return QString::fromUtf16(headers[static_cast<size_t>(column)]);
}

void TCalibration::GridSave(TStringGrid& grid, int indexRow) const {
    grid.SetCell(0, indexRow, NormalizeName(Name));
    grid.SetCell(1, indexRow, QString::number(Id));
    grid.SetCell(2, indexRow, IdCtp);
    grid.SetCell(3, indexRow, QString::number(TypeTable));
    grid.SetCell(4, indexRow, QString::number(TypeTaring));
    grid.SetCell(5, indexRow, QString::number(ByteAdress));
    grid.SetCell(6, indexRow, QString::number(ByteLength));
    grid.SetCell(7, indexRow, FormatGeneral(ValueStep));
    grid.SetCell(8, indexRow, FormatGeneral(ValueOffset));
    grid.SetCell(9, indexRow, FormatGeneral(ValueDivision));
    grid.SetCell(10, indexRow, FormatGeneral(CoefRevMyl));
}

bool TCalibration::GridLoad(const TStringGrid& grid, int indexRow) {
    Name = grid.Cell(0, indexRow);
    LoadInt(grid, 1, indexRow, Id);
    IdCtp = grid.Cell(2, indexRow);
    LoadInt(grid, 3, indexRow, TypeTable);
    LoadInt(grid, 4, indexRow, TypeTaring);
    LoadInt(grid, 5, indexRow, ByteAdress);
    LoadInt(grid, 6, indexRow, ByteLength);
    LoadReal(grid, 7, indexRow, ValueStep);
    LoadReal(grid, 8, indexRow, ValueOffset);
    LoadReal(grid, 9, indexRow, ValueDivision);
    LoadReal(grid, 10, indexRow, CoefRevMyl);
    IsLoaded = true;
    return true;
}

TCalibrationList GridToList(const TStringGrid& grid) {
    TCalibrationList list;
    for (int row = 1; row <= grid.RowCount() - 2; ++row) {
        TCalibration item;
        if (item.GridLoad(grid, row)) list.Add(item);
    }
    return list;
}

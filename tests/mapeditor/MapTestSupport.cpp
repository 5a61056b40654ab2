#include "MapTestSupport.h"

#include <gtest/gtest.h>

QString MapFixture(const QString& name) {
    return QStringLiteral(ORVALIS_MAPEDITOR_FIXTURES "/") + name;
}

TMemoryGrid::TMemoryGrid(int rows) {
    for (int r = 0; r < rows; ++r)
        AddRow();
    for (int c = 0; c < kGridColumnCount; ++c)
        Rows[0][c] = GridColumnHeader(c);
}

QString TMemoryGrid::Cell(int column, int row) const {
    return Rows.at(static_cast<size_t>(row)).at(column);
}

void TMemoryGrid::SetCell(int column, int row, const QString& text) {
    Rows.at(static_cast<size_t>(row))[column] = text;
}

TCalibration SampleCalibration(int id) {
    TCalibration c;
    c.Name = QStringLiteral("Поправка циклового наполнения %1").arg(id);
    c.Id = id;
    c.IdCtp = QStringLiteral("454C2B1C");
    c.ByteAdress = 31991 + id;
    c.ByteLength = 256;
    c.TypeTaring = 3;
    c.TypeTable = 2;
    c.ValueStep = 0.093;
    c.ValueOffset = -40.5;
    c.ValueDivision = 128;
    c.CoefRevMyl = 355.55555556;
    return c;
}

void ExpectSameCalibration(const TCalibration& e, const TCalibration& a) {
    EXPECT_EQ(e.Name, a.Name);
    EXPECT_EQ(e.Id, a.Id) << e.Name.toStdString();
    EXPECT_EQ(e.IdCtp, a.IdCtp) << e.Name.toStdString();
    EXPECT_EQ(e.ByteAdress, a.ByteAdress) << e.Name.toStdString();
    EXPECT_EQ(e.ByteLength, a.ByteLength) << e.Name.toStdString();
    EXPECT_EQ(e.TypeTaring, a.TypeTaring) << e.Name.toStdString();
    EXPECT_EQ(e.TypeTable, a.TypeTable) << e.Name.toStdString();
    EXPECT_DOUBLE_EQ(e.ValueStep, a.ValueStep) << e.Name.toStdString();
    EXPECT_DOUBLE_EQ(e.ValueOffset, a.ValueOffset) << e.Name.toStdString();
    EXPECT_DOUBLE_EQ(e.ValueDivision, a.ValueDivision) << e.Name.toStdString();
    EXPECT_DOUBLE_EQ(e.CoefRevMyl, a.CoefRevMyl) << e.Name.toStdString();
}

TCalibration Expect(const char16_t* name, int32_t id, int32_t table, int32_t length, double div,
                    double offset, double step, const char* idCtp, int32_t taring, int32_t address,
                    double reverse) {
    TCalibration c;
    c.Name = QString::fromUtf16(name);
    c.Id = id;
    c.TypeTable = table;
    c.ByteLength = length;
    c.ValueDivision = div;
    c.ValueOffset = offset;
    c.ValueStep = step;
    c.IdCtp = QLatin1String(idCtp);
    c.TypeTaring = taring;
    c.ByteAdress = address;
    c.CoefRevMyl = reverse;
    return c;
}

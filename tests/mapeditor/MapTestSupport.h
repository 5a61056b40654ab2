#pragma once

#include "UCalibration.h"
#include "UStringGrid.h"

#include <QString>
#include <QStringList>
#include <vector>

// The fixtures of the map editor's tests.
QString MapFixture(const QString& name);

// A string grid in memory: row 0 the header, the last row the entry row.
class TMemoryGrid : public TStringGrid {
public:
    explicit TMemoryGrid(int rows = 2);
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;
    void AddRow() { Rows.push_back(QStringList(kGridColumnCount)); }
    std::vector<QStringList> Rows;
};

// A description with every field set away from its default.
TCalibration SampleCalibration(int id);

// What an import should give for one catalogue row.
TCalibration Expect(const char16_t* name, int32_t id, int32_t table, int32_t length, double div,
                    double offset, double step, const char* idCtp, int32_t taring, int32_t address,
                    double reverse = 0);

// Compares every field; prints which one differs.
void ExpectSameCalibration(const TCalibration& expected, const TCalibration& actual);

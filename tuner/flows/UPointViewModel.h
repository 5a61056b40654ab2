#pragma once

#include "IModelChanges.h"
#include "IUserDialogs.h"
#include "UObjLogItem.h"
#include "UTunerState.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// What the operating-point view needs of the main window after "Сохранить": the session saved,
// the point announced as changed, or a refusal told.
class IPointViewHost : public virtual IUserDialogs, public virtual IModelChanges {
public:
    virtual void SaveSession() = 0;
    // True when the point may not change now; the host has told why.
    virtual bool RefuseChange() { return false; }
};

// The colour scale of one value column: the window passes Values, Centre and Range to
// MakeGradient with StartColor and EndColor, and colours each listed cell with
// GetGradientColor(scale, value).
struct TPointViewColumnScale {
    int Column = 0;
    double Centre = 0;
    double Range = 0;
    std::vector<double> Values; // in row order
    std::vector<int> Rows;      // the grid rows of Values
};

// How an edited cell will fare at "Сохранить".
enum class TPointCellCheck { Ok, Dropped, Cut };
struct TPointCellVerdict {
    TPointCellCheck Check = TPointCellCheck::Ok;
    QString Text; // a note for the cell's hint; empty when Ok
};

// The operating-point view's grid as texts, row for row as the window shows it: row 0 is the
// header, rows 1 .. RowCount() - 2 the samples, the last row always empty; column 0 the
// sample's position in the point, columns 1 to 4 RPM, throttle, cycle air filling and
// correction coefficient. The window mirrors the texts; after ShowPointView, DeleteRow and Save
// it takes them all again and recolours (ColumnScale); an edit does not recolour.
class TPointViewModel {
public:
    static constexpr int ColumnCount = 5;
    static constexpr uint32_t HeaderColor = 0xE5E5E5;
    static constexpr uint32_t StartColor = 0xFFFFFF;
    static constexpr uint32_t EndColor = 0xFF4242;

    TPointViewModel(TTunerState& State, IPointViewHost& Host);

    int PointViewRtNum = 0;
    QString RpmText;  // shown bold after "RPM:"
    QString DrosText; // shown bold after "Дросель:", with "%"

    static QString HeaderText(int Column);
    // The line above the rows: the point's hits, samples seen and refused by condition, and
    // how far its learning can be trusted.
    QString SummaryText() const;
    int RowCount() const { return static_cast<int>(Rows.size()) + 2; }
    QString Cell(int Row, int Column) const;
    // In-place editing of columns 1 to 4, also in the empty last row (which "Сохранить" skips).
    void SetCell(int Row, int Column, const QString& Text);
    static bool IsSampleRow(int Row, int RowCount) { return Row >= 1 && Row <= RowCount - 2; }

    // Shows point RtNum (RPM and throttle values from the active model, as the main window
    // passes them) and fills the rows from its samples.
    void ShowPointView(int RtNum, int Rpm, int Dros);
    void FillPointView();
    // Samples that reached the point after the rows were filled become rows of their own at the
    // end, marked new (IsNewRow), so that "Сохранить" keeps only what the user has seen. Nothing
    // is added when the point lost samples meanwhile (a clear, a re-learning): those rows no
    // longer name its samples. Returns the number of rows added.
    int AppendNewSamples();
    bool IsNewRow(int Row) const;
    // The hint of a row's first cell: why a row is marked new; empty for the others.
    QString RowHint(int Row) const;
    // "Удалить запись": a sample row goes (the point changes only at "Сохранить"); false for the
    // header and the empty last row.
    bool DeleteRow(int Row);
    // "Сохранить": the point is rebuilt from the rows (a step that can be undone), the session
    // saved and the point announced. A locked point is not changed: the user is told why, and
    // false returned.
    bool Save();

    // The colour scale of value column 1..4 over the sample rows whose text reads as a number.
    TPointViewColumnScale ColumnScale(int Column) const;
    static TPointCellVerdict CheckCell(int Column, const QString& Text);

private:
    TTunerState& State;
    IPointViewHost& Host;
    std::vector<std::array<QString, ColumnCount>> Rows; // the sample rows
    std::vector<bool> NewRows;                          // per row: came while shown
    std::array<QString, ColumnCount> EmptyRow;
    // The samples as they were when the rows were filled or last appended.
    std::vector<TObjLogItem> Snapshot;
    void AppendRowsFrom(const TObjRt& rt, bool New);
};

// A cell of column 3 or 4: a real number with the regional decimal separator (the other
// separator does not read), finite and within the range of a Single.
bool ReadPointReal(const QString& Text, float& Value);
// A cell of column 1 or 2: a decimal integer that fits 32 bits.
bool ReadPointInteger(const QString& Text, int32_t& Value);

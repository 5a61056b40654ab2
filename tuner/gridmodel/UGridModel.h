#pragma once

#include "UFuncColor.h"
#include "UGridGeometry.h"
#include "UGridViews.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "UObjRt.h"
#include "UStudySettings.h"
#include "UTablePrepare.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The highlight colours of the live point.
inline constexpr TColor kLiveKeptColor = 0x00FF00;     // the point kept the sample
inline constexpr TColor kLiveInRadiusColor = 0xFFADAD; // inside the radius, another check failed
inline constexpr TColor kLiveOutsideColor = 0xFFFF00;  // outside the point's radius
// Learned cells with fewer hits than MinHit.
inline constexpr TColor kGreyedColor = 0xF5F5F5;

TColor LiveColorOf(const TObjLogItem& LogItem);

// A difference cell's text starts with ">" (up) or "<" (down); the drawing shows an arrow and
// the rest of the text.
enum class TCellMarker { None, Up, Down };
struct TCellMarkerText {
    TCellMarker Marker = TCellMarker::None;
    QString Text;
};
TCellMarkerText ParseCellMarker(const QString& Text);

// Column (throttle index) and row (RPM index) of the point of the last live sample.
struct TLivePoint {
    uint8_t Col = 0;
    uint8_t Row = 0;
};

// The 17 by 17 operating-point grid without widgets: texts and colours of every cell, the
// colour scales, the current view and the live highlight. Row 0 and column 0 are headers;
// data cell (Col + 1, Row + 1) shows point RtNumOf(Row, Col). The window draws from CellText
// and CellColor and forwards clicks; it repaints after the calls that change cells.
class TGridModel {
public:
    static constexpr int kCells = kGridCells;
    using TActiveProgram = std::function<const TObjCtpProgram&()>;

    // Colouring state.
    TGridTableColor CellColors;
    TGradientColors GradientLow;
    TGradientColors GradientHigh;
    double GridMin = 0;
    double GridMax = 0;
    double GridMean = 0;
    TSourceGroup LastSourceGroup = kSourceLog;
    TLivePoint LivePoint;
    bool LiveMarker = false; // cleared by the controller's start and stop events
    TColor LiveColor = kWindowColor;

    // The export's preparation that the prepared views preview; all off when null.
    const TPrepareOptions* PrepareOptions = nullptr;
    // The locked points, which the prepared views leave as learned; none when null.
    const TRtLocks* Locks = nullptr;
    // Told of every data cell whose text and colour were rebuilt (grid coordinates).
    std::function<void(int GridCol, int GridRow)> OnCellRefreshed;

    // What the window shows around the grid for the current view.
    QString Title = QStringLiteral("Попадания в режимные точки");
    TViewButtons BoldButtons;

    // The view code is kept in GridStatus (the setting), MinHit is read from Study on every use.
    TGridModel(const TObjRtList& RtList, TActiveProgram GetActiveCtpProgram,
               const TSettingsStudy& Study, int32_t& GridStatus);

    int View() const { return GridStatus; }
    // The header colour of the current view (of view 1 for a code that is not a view).
    TColor HeaderColor() const;

    // Makes View current: GridStatus, Title, BoldButtons, LastSourceGroup; with Refresh the
    // whole grid is rebuilt. A code that is not a view selects view 1, which the grid shows
    // for it anyway.
    void SetGridView(int View, bool Refresh);
    // The view the button selects now.
    int ViewForButton(TViewButton Button) const;

    // Header colours, scales and all 256 cells.
    void RefreshGrid();
    // The scales of the current view from the values of the 256 cells; with Refresh the whole
    // grid is rebuilt as well.
    void RecalcGridColors(bool Refresh);
    // Text of point (Col, Row) in the current view; "0" for a code that is not a view.
    QString GetCellText(int Col, int Row) const;
    // Text and stored colour of data cell (Col + 1, Row + 1). Indexes outside 0..15 are ignored.
    void RefreshRtCell(int Col, int Row);
    void RefreshRtCellByNum(int RtNum);
    // Header cells from the active firmware's grid.
    void RefreshGridCaptions();

    // The live highlight for a sample that has just been classified and judged: the previous
    // live cell gets its normal colour back and the sample's cell the colour of LiveColorOf,
    // while the engine runs.
    void MoveLivePoint(const TObjLogItem& LogItem);

    // Drawing: text and background of a cell in grid coordinates (0..16), and whether it is bold
    // (headers always, the live cell while highlighted during diagnostics).
    const QString& CellText(int GridCol, int GridRow) const;
    TColor CellColor(int GridCol, int GridRow) const;
    bool IsBoldCell(int GridCol, int GridRow, bool DiagnosticRunning) const;

    // In a prepared view: the table it shows (as of the last refresh), else nullptr.
    const TPreparedTable* PreparedTable() const;

private:
    const TObjRtList& RtList;
    TActiveProgram GetActiveCtpProgram;
    const TSettingsStudy& Study;
    int32_t& GridStatus;
    std::array<QString, kCells * kCells> Texts;
    std::optional<TPreparedTable> Prepared;

    using TRtTexts = std::array<QString, kRtCount>;
    TRtTexts AllCellTexts() const;
    void RecalcFromTexts(const TRtTexts& Texts);
    // Display text and colour of data cell (Col + 1, Row + 1) from the point's cell text.
    void SetRtCell(int Col, int Row, QString Text);
    void ApplyView(const TGridViewInfo& View);
    TColor CellColorOf(double v, uint32_t hits) const;
    QString& TextAt(int GridCol, int GridRow);
    // The prepared table of a prepared view, recomputed from the points; cleared otherwise.
    void UpdatePrepared();
    // Exported value minus firmware value of a point, as the difference views round it.
    double PreparedDiff(int RtNum) const;
};

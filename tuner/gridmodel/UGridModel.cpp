#include "UGridModel.h"

#include "NumberFormat.h"
#include "UFuncOther.h"
#include "UPreparedHint.h"
#include "URtNodeFit.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
bool InGrid(int i) {
    return i >= 0 && i < kGridSize;
}

QString Rounded3(double v) {
    return FormatGeneral(RoundDecimals(v, 3));
}
} // namespace

TColor LiveColorOf(const TObjLogItem& LogItem) {
    if (LogItem.AdditIsSave) return kLiveKeptColor;
    return LogItem.StudyRpmDrosRadius ? kLiveInRadiusColor : kLiveOutsideColor;
}

TCellMarkerText ParseCellMarker(const QString& Text) {
    if (Text.startsWith(u'>')) return {TCellMarker::Up, Text.mid(1)};
    if (Text.startsWith(u'<')) return {TCellMarker::Down, Text.mid(1)};
    return {TCellMarker::None, Text};
}

TGridModel::TGridModel(const TObjRtList& RtList, TActiveProgram GetActiveCtpProgram,
                       const TSettingsStudy& Study, int32_t& GridStatus)
    : RtList(RtList), GetActiveCtpProgram(std::move(GetActiveCtpProgram)), Study(Study),
      GridStatus(GridStatus) {
    BoldButtons = GridViews()[0].BoldButtons;
}

TColor TGridModel::HeaderColor() const {
    const TGridViewInfo* v = FindAnyGridView(GridStatus);
    return (v ? *v : GridViews()[0]).HeaderColor;
}

void TGridModel::ApplyView(const TGridViewInfo& View) {
    GridStatus = View.Code;
    Title = View.Title;
    BoldButtons = View.BoldButtons;
    LastSourceGroup = SourceGroupOf(View.Code, LastSourceGroup);
    // The table of another view goes; the refresh that follows prepares this view's once.
    Prepared.reset();
}

void TGridModel::SetGridView(int View, bool Refresh) {
    const TGridViewInfo* v = FindAnyGridView(View);
    ApplyView(v ? *v : GridViews()[0]);
    if (Refresh) RefreshGrid();
}

int TGridModel::ViewForButton(TViewButton Button) const {
    return ::ViewForButton(Button, LastSourceGroup);
}

void TGridModel::RefreshGrid() {
    if (!FindAnyGridView(GridStatus)) ApplyView(GridViews()[0]);
    UpdatePrepared();
    const TColor header = HeaderColor();
    for (int i = 0; i < kCells; ++i) {
        SetCellColor(CellColors, i, 0, header);
        SetCellColor(CellColors, 0, i, header);
    }
    // The learned values are summed over every kept sample: each text is computed once and
    // serves both the scales and its cell.
    TRtTexts texts = AllCellTexts();
    RecalcFromTexts(texts);
    for (int n = 0; n < kRtCount; ++n)
        SetRtCell(RtDrosIndex(n), RtRpmIndex(n), std::move(texts[static_cast<size_t>(n)]));
}

void TGridModel::RecalcGridColors(bool Refresh) {
    // The rebuild recomputes the scales first, from the same cell values.
    if (Refresh) {
        RefreshGrid();
    } else {
        UpdatePrepared();
        RecalcFromTexts(AllCellTexts());
    }
}

TGridModel::TRtTexts TGridModel::AllCellTexts() const {
    TRtTexts texts;
    for (int n = 0; n < kRtCount; ++n)
        texts[static_cast<size_t>(n)] = GetCellText(RtDrosIndex(n), RtRpmIndex(n));
    return texts;
}

void TGridModel::RecalcFromTexts(const TRtTexts& Texts) {
    std::vector<double> v(kRtCount, 0.0);
    for (int n = 0; n < kRtCount; ++n) {
        double x = 0;
        v[static_cast<size_t>(n)] = ParseDecimal(Texts[static_cast<size_t>(n)], x) ? x : 0;
    }
    // The prepared views colour the difference from the firmware, as the difference views do.
    if (Prepared)
        for (int n = 0; n < kRtCount; ++n)
            v[static_cast<size_t>(n)] = PreparedDiff(n);
    const TMinMaxMean s = ArrayMinMaxMean(v, kRtCount - 1);
    GridMin = s.Min;
    GridMax = s.Max;
    GridMean = s.Mean;

    const double minHit = Study.MinHit;
    switch (GridViewOf(GridStatus)) {
    case TGridView::Hits:
        GradientLow = MakeGradient(v, 0xFFFFFF, 0, minHit - 1, 0xFFFF80);
        GradientHigh = MakeGradient(v, 0xBFFFBF, minHit, minHit, 0x3BCE3B);
        break;
    case TGridView::Koef: {
        // Fixed values in the first nine cells guarantee at least five bands.
        static constexpr double kFixed[9] = {1.4, 1.3, 1.2, 1.1, 1.0, 0.9, 0.8, 0.7, 0.6};
        std::copy(std::begin(kFixed), std::end(kFixed), v.begin());
        GradientLow = MakeGradient(v, 0xFFFFFF, 1.0, 0.3, 0xFF796D);
        break;
    }
    case TGridView::PcnLog:
    case TGridView::PcnProg:
        GradientLow = MakeGradient(v, 0xFFFFFF, 1.0, 0.3, 0xFFFF00);
        GradientHigh = MakeGradient(v, 0xFFFFAF, 1.0, 1.0, 0xFFBA2B);
        break;
    case TGridView::PcnDiff:
    case TGridView::PcnPrepared:
        GradientLow = MakeGradient(v, 0xFFFFFF, 0, 0.3, 0xFF2B2B);
        GradientHigh = MakeGradient(v, 0xFFFFFF, 0, 0.3, 0x2B2BFF);
        break;
    case TGridView::BcnLog:
    case TGridView::BcnProg:
        GradientLow = MakeGradient(v, 0x40E540, GridMin, GridMean - GridMin, 0xFFFFAD);
        GradientHigh = MakeGradient(v, 0xFFFFBE, GridMean, GridMax - GridMean, 0xFF8787);
        break;
    case TGridView::BcnDiff:
    case TGridView::BcnPrepared:
        GradientLow = MakeGradient(v, 0xFFFFFF, 0, 50, 0xFF2B2B);
        GradientHigh = MakeGradient(v, 0xFFFFFF, 0, 50, 0x2B2BFF);
        break;
    default:
        break;
    }
}

QString TGridModel::GetCellText(int Col, int Row) const {
    if (!InGrid(Col) || !InGrid(Row)) return QString();
    const TObjRt& rt = RtList.GetByNum(static_cast<uint8_t>(RtNumOf(Row, Col)));
    switch (GridViewOf(GridStatus)) {
    case TGridView::Hits:
        return QString::number(rt.GetHitCount());
    case TGridView::Koef:
        return Rounded3(rt.GetKoefLog());
    case TGridView::PcnLog:
        return Rounded3(rt.GetPcnLog());
    case TGridView::PcnProg:
        return Rounded3(rt.GetPcnProg());
    case TGridView::PcnDiff:
        return Rounded3(static_cast<double>(rt.GetPcnLog()) - rt.GetPcnProg());
    case TGridView::BcnLog:
        return QString::number(rt.GetBcnLog());
    case TGridView::BcnProg:
        return QString::number(rt.GetBcnProg());
    case TGridView::BcnDiff:
        return QString::number(static_cast<int>(rt.GetBcnLog()) - rt.GetBcnProg());
    case TGridView::PcnPrepared:
    case TGridView::BcnPrepared: {
        if (!Prepared) return QStringLiteral("0");
        return PreparedValueText(Prepared->Table,
                                 Prepared->Points[static_cast<size_t>(RtNumOf(Row, Col))].Value);
    }
    default:
        return QStringLiteral("0");
    }
}

TColor TGridModel::CellColorOf(double v, uint32_t hits) const {
    const bool enough = static_cast<int64_t>(hits) >= Study.MinHit;
    const auto low = [&](double x) { return GetGradientColor(GradientLow, x); };
    const auto high = [&](double x) { return GetGradientColor(GradientHigh, x); };
    const auto nearOne = [&] { return std::abs(v - 1) <= 0.3 ? low(v) : high(v); };
    const auto byMean = [&] { return v >= GridMean ? high(v) : low(v); };
    switch (GridViewOf(GridStatus)) {
    case TGridView::Hits:
        return enough ? high(v) : low(v);
    case TGridView::Koef:
        return enough ? low(v) : kGreyedColor;
    case TGridView::PcnLog:
        return enough ? nearOne() : kGreyedColor;
    case TGridView::PcnProg:
        return nearOne();
    case TGridView::PcnDiff:
    case TGridView::BcnDiff:
    case TGridView::PcnPrepared:
    case TGridView::BcnPrepared:
        return v >= 0 ? low(std::abs(v)) : high(std::abs(v));
    case TGridView::BcnLog:
        return enough ? byMean() : kGreyedColor;
    case TGridView::BcnProg:
        return byMean();
    default:
        return kWindowColor;
    }
}

void TGridModel::RefreshRtCell(int Col, int Row) {
    if (!InGrid(Col) || !InGrid(Row)) return;
    if (Prepared) {
        // A point's learning reaches its neighbours through the fill and the smoothing.
        UpdatePrepared();
        for (int n = 0; n < kRtCount; ++n)
            SetRtCell(RtDrosIndex(n), RtRpmIndex(n), GetCellText(RtDrosIndex(n), RtRpmIndex(n)));
        return;
    }
    SetRtCell(Col, Row, GetCellText(Col, Row));
}

void TGridModel::SetRtCell(int Col, int Row, QString text) {
    TColor color = kWindowColor;
    double v = 0;
    if (ParseDecimal(text, v)) {
        const uint32_t hits =
            RtList.GetByNum(static_cast<uint8_t>(RtNumOf(Row, Col))).GetHitCount();
        if (Prepared) {
            // The value itself, with the arrow and colour of its difference from the firmware.
            const double d = PreparedDiff(RtNumOf(Row, Col));
            color = CellColorOf(d, hits);
            if (d != 0) text = (d > 0 ? u'>' : u'<') + text;
        } else {
            color = CellColorOf(v, hits);
            const TGridView view = GridViewOf(GridStatus);
            if ((view == TGridView::PcnDiff || view == TGridView::BcnDiff) && v != 0)
                text = (v > 0 ? u'>' : u'<') + FormatGeneral(std::abs(v));
        }
    }
    if (LiveMarker && LivePoint.Col == Col && LivePoint.Row == Row) color = LiveColor;
    const int gridCol = GridCellOfPointIndex(Col);
    const int gridRow = GridCellOfPointIndex(Row);
    TextAt(gridCol, gridRow) = std::move(text);
    SetCellColor(CellColors, gridCol, gridRow, color);
    if (OnCellRefreshed) OnCellRefreshed(gridCol, gridRow);
}

void TGridModel::RefreshRtCellByNum(int RtNum) {
    if (RtNum < 0 || RtNum >= kRtCount) return;
    RefreshRtCell(RtDrosIndex(RtNum), RtRpmIndex(RtNum));
}

void TGridModel::RefreshGridCaptions() {
    const TObjCtpProgram& p = GetActiveCtpProgram();
    for (int i = 0; i < kGridSize; ++i) {
        TextAt(GridCellOfPointIndex(i), 0) = QString::number(p.ValueDros[static_cast<size_t>(i)]);
        TextAt(0, GridCellOfPointIndex(i)) = QString::number(p.ValueRPM[static_cast<size_t>(i)]);
    }
}

void TGridModel::MoveLivePoint(const TObjLogItem& LogItem) {
    const TLivePoint previous = LivePoint;
    LivePoint = {static_cast<uint8_t>(LogItem.AdditRtDros),
                 static_cast<uint8_t>(LogItem.AdditRtRpm)};
    LiveColor = LiveColorOf(LogItem);
    LiveMarker = LogItem.StudyEngine;
    if (Prepared && LogItem.AdditIsSave) {
        // A kept sample reaches its neighbours through the fill and the smoothing: the table is
        // prepared afresh and every cell rebuilt, once.
        RefreshRtCell(LivePoint.Col, LivePoint.Row);
        return;
    }
    // Otherwise only the live cells change: the previous one gets its normal colour back,
    // unless the sample's cell is the same one, which is rebuilt once.
    const auto rebuild = [this](int Col, int Row) {
        if (InGrid(Col) && InGrid(Row)) SetRtCell(Col, Row, GetCellText(Col, Row));
    };
    if (previous.Col != LivePoint.Col || previous.Row != LivePoint.Row)
        rebuild(previous.Col, previous.Row);
    rebuild(LivePoint.Col, LivePoint.Row);
}

const QString& TGridModel::CellText(int GridCol, int GridRow) const {
    static const QString empty;
    if (GridCol < 0 || GridRow < 0 || GridCol >= kCells || GridRow >= kCells) return empty;
    return Texts[static_cast<size_t>(GridRow * kCells + GridCol)];
}

QString& TGridModel::TextAt(int GridCol, int GridRow) {
    return Texts[static_cast<size_t>(GridRow * kCells + GridCol)];
}

TColor TGridModel::CellColor(int GridCol, int GridRow) const {
    return StoredCellColor(CellColors, GridCol, GridRow, kWindowColor);
}

bool TGridModel::IsBoldCell(int GridCol, int GridRow, bool DiagnosticRunning) const {
    if (GridCol == 0 || GridRow == 0) return true;
    return LiveMarker && DiagnosticRunning && GridCol == GridCellOfPointIndex(LivePoint.Col) &&
           GridRow == GridCellOfPointIndex(LivePoint.Row);
}

const TPreparedTable* TGridModel::PreparedTable() const {
    return Prepared ? &*Prepared : nullptr;
}

void TGridModel::UpdatePrepared() {
    if (!IsPreparedView(GridStatus)) {
        Prepared.reset();
        return;
    }
    const TPrepareTable table =
        GridStatus == kViewPcnPrepared ? TPrepareTable::Pcn : TPrepareTable::Bcn;
    Prepared =
        PrepareLearnedTable(RtList, table, PrepareOptions ? *PrepareOptions : TPrepareOptions{},
                            Study.MinHit, Locks ? *Locks : TRtLocks{});
}

double TGridModel::PreparedDiff(int RtNum) const {
    const TPreparedPoint& p = Prepared->Points[static_cast<size_t>(RtNum)];
    if (Prepared->Table == TPrepareTable::Pcn) return RoundDecimals(p.Value - p.Firmware, 3);
    return p.Value - p.Firmware;
}

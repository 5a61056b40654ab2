/*
 * Holds one point's samples as editable texts and rebuilds the point from them on Save. Filling
 * copies the samples into Snapshot and formats a row for each; the position in column 0 links a
 * row to its sample, since deleting rows shifts the row numbers. Before a row is saved, its sample
 * is compared with Snapshot, so changes made to the point meanwhile are noticed. CheckCell uses
 * the same readers as Save to tell in advance how a text will fare.
 */
#include "UPointViewModel.h"

#include "NumberFormat.h"
#include "RegionalFormat.h"
#include "URtHint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// A real in the regional form; the other separator does not read.
bool ReadRegionalDouble(const QString& text, double& value) {
    // With a comma as the regional separator "1,5" becomes "1.5" for ParseDecimal, while a typed
    // "1.5" is refused rather than read in a second form. On failure value keeps what it had.
    const QChar own = Regional().DecimalSeparator;
    const QChar other = own == u',' ? u'.' : u',';
    if (text.contains(other)) return false;
    QString plain = text.trimmed();
    plain.replace(own, u'.');
    double v = 0;
    if (!ParseDecimal(plain, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QString DroppedNote(const QString& why) {
    return why + QStringLiteral(": запись будет удалена при сохранении");
}

QString PointLockedText() {
    return QStringLiteral("Точка заблокирована: ее обучение не меняется.\rРазблокируйте точку в "
                          "таблице, чтобы сохранить правку.");
}
} // namespace

// Accepts a sign and surrounding blanks, but no fraction. Value is written only on success.
bool ReadPointInteger(const QString& Text, int32_t& Value) {
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok, 10);
    if (ok) Value = v;
    return ok;
}

bool ReadPointReal(const QString& Text, float& Value) {
    double v = 0;
    // The range test must precede the cast: converting a double beyond the range of float is
    // undefined, so 1e39 is refused here.
    if (!ReadRegionalDouble(Text, v) || std::fabs(v) > FLT_MAX) return false;
    Value = static_cast<float>(v);
    return true;
}

TPointViewModel::TPointViewModel(TTunerState& State, IPointViewHost& Host)
    : State(State), Host(Host) {}

QString TPointViewModel::HeaderText(int Column) {
    switch (Column) {
    case 1:
        return QStringLiteral("Обороты");
    case 2:
        return QStringLiteral("Дросель %");
    case 3:
        return QStringLiteral("Цикловое");
    case 4:
        return QStringLiteral("Коэф. корр.");
    default:
        return QString();
    }
}

// With three samples RowCount is 5: row 0 is the header, rows 1 to 3 read Rows[0] to Rows[2], row
// 4 reads EmptyRow, and anything outside gives an empty text.
QString TPointViewModel::Cell(int Row, int Column) const {
    if (Column < 0 || Column >= ColumnCount) return QString();
    if (Row == 0) return HeaderText(Column);
    if (Row >= 1 && Row <= static_cast<int>(Rows.size()))
        return Rows[static_cast<size_t>(Row - 1)][static_cast<size_t>(Column)];
    if (Row == RowCount() - 1) return EmptyRow[static_cast<size_t>(Column)];
    return QString();
}

void TPointViewModel::SetCell(int Row, int Column, const QString& Text) {
    if (Column < 1 || Column >= ColumnCount) return; // column 0 is fixed
    if (Row >= 1 && Row <= static_cast<int>(Rows.size()))
        Rows[static_cast<size_t>(Row - 1)][static_cast<size_t>(Column)] = Text;
    else if (Row == RowCount() - 1)
        EmptyRow[static_cast<size_t>(Column)] = Text;
}

void TPointViewModel::ShowPointView(int RtNum, int Rpm, int Dros) {
    RpmText = QString::number(Rpm);
    DrosText = QString::number(Dros) + u'%';
    // Keeps the number within a byte, so the later casts to uint8_t cannot wrap: 300 shows point
    // 255, not 44.
    PointViewRtNum = std::clamp(RtNum, 0, 255);
    FillPointView();
}

// Discards unsaved edits and new-row marks. Snapshot has to be empty before AppendRowsFrom, which
// starts at the sample numbered by its size.
void TPointViewModel::FillPointView() {
    Rows.clear();
    EmptyRow = {};
    const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(PointViewRtNum));
    Snapshot.clear();
    NewRows.clear();
    AppendRowsFrom(rt, false);
}

void TPointViewModel::AppendRowsFrom(const TObjRt& rt, bool New) {
    // The start position is fixed before the loop, while k grows with each sample pushed, so it is
    // the sample's position in the point. Rows and NewRows gain an entry together and must stay
    // equally long, as IsNewRow indexes one by the other's row number.
    rt.LogList.ForEach(Snapshot.size(), [&](const TObjLogItem& item) {
        const size_t k = Snapshot.size();
        Snapshot.push_back(item);
        Rows.push_back({QString::number(k), QString::number(item.ItemRPM),
                        QString::number(item.ItemDros),
                        FormatGeneral(RoundDecimals(item.ItemFlowAirCycle, 1)),
                        FormatGeneral(RoundDecimals(item.ItemKoef, 3))});
        NewRows.push_back(New);
    });
}

int TPointViewModel::AppendNewSamples() {
    const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(PointViewRtNum));
    const TSampleStore& items = rt.LogList;
    // Appends only if the list has grown and its beginning still equals Snapshot. The size test
    // comes first and also keeps std::equal within the list. With 3 samples known and 5 present,
    // positions 3 and 4 are added and 2 is returned.
    if (items.size() <= Snapshot.size() ||
        !std::equal(Snapshot.begin(), Snapshot.end(), items.begin()))
        return 0;
    const size_t before = Rows.size();
    AppendRowsFrom(rt, true);
    return static_cast<int>(Rows.size() - before);
}

QString TPointViewModel::RowHint(int Row) const {
    return IsNewRow(Row) ? QStringLiteral("Новая запись: пришла, пока окно было открыто")
                         : QString();
}

bool TPointViewModel::IsNewRow(int Row) const {
    return Row >= 1 && Row <= static_cast<int>(NewRows.size()) &&
           NewRows[static_cast<size_t>(Row - 1)];
}

bool TPointViewModel::DeleteRow(int Row) {
    if (!IsSampleRow(Row, RowCount())) return false;
    // Snapshot keeps the deleted sample on purpose of Save: it still counts as seen, so it is
    // dropped there and not taken for a late arrival.
    Rows.erase(Rows.begin() + (Row - 1));
    NewRows.erase(NewRows.begin() + (Row - 1));
    return true;
}

QString TPointViewModel::SummaryText() const {
    return RtSummaryText(State.GetRtList().GetByNum(static_cast<uint8_t>(PointViewRtNum & 255)),
                         State.GetSettings().Study.MinHit);
}

// Rebuilds the point in three steps: samples from the rows that still read, then samples never
// shown, then the point's identity and counts. A refusal or a lock returns before anything is
// changed.
bool TPointViewModel::Save() {
    if (Host.RefuseChange()) return false;
    if (State.IsLocked(PointViewRtNum)) {
        Host.ShowMessage(PointLockedText());
        return false;
    }
    const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(PointViewRtNum));
    const TSampleStore& now = rt.LogList;
    // Whether the sample at a position is still the one the rows were filled from.
    auto seen = [&](size_t k) {
        return k < Snapshot.size() && k < now.size() && now.At(k) == Snapshot[k];
    };

    std::vector<TObjLogItem> list;
    for (const auto& row : Rows) {
        int32_t position = 0;
        if (row[0].isEmpty() || !ReadPointInteger(row[0], position) || position < 0) continue;
        const auto k = static_cast<size_t>(position);
        if (!seen(k)) continue; // the point lost that sample meanwhile
        // Starts from the stored sample, so fields without a column survive the edit; the four
        // columns are then overwritten. A cell that does not read skips the whole row, and its
        // sample is lost because it counts as seen.
        TObjLogItem copy = now.At(k);
        int32_t rpm = 0, dros = 0;
        float air = 0, koef = 0;
        if (row[1].trimmed().isEmpty() || !ReadPointInteger(row[1], rpm)) continue;
        // Keeps the low 16 bits, so 70000 is stored as 4464; the throttle below keeps 8 bits, so
        // 300 becomes 44. CheckCell announces both cuts.
        copy.ItemRPM = static_cast<uint16_t>(static_cast<uint32_t>(rpm) & 0xFFFFu);
        if (row[2].trimmed().isEmpty() || !ReadPointInteger(row[2], dros)) continue;
        copy.ItemDros = static_cast<uint8_t>(static_cast<uint32_t>(dros) & 0xFFu);
        if (row[3].trimmed().isEmpty() || !ReadPointReal(row[3], air)) continue;
        copy.ItemFlowAirCycle = air;
        if (row[4].trimmed().isEmpty() || !ReadPointReal(row[4], koef)) continue;
        copy.ItemKoef = koef;
        list.push_back(copy);
    }
    // Samples that reached the point after the rows were filled were never shown, so the user
    // cannot have meant to drop them: they stay, after the rows' samples.
    for (size_t k = 0; k < now.size(); ++k)
        if (!seen(k)) list.push_back(now.At(k));

    // Editing the samples does not change what reached the point and why it was refused.
    TObjRt edited;
    edited.RtNum = rt.RtNum;
    edited.RtDros = rt.RtDros;
    edited.RtRpm = rt.RtRpm;
    edited.CtpBcn = rt.CtpBcn;
    edited.CtpPcn = rt.CtpPcn;
    for (const TObjLogItem& item : list)
        edited.AddLogItem(item);
    // Set after the samples are added, so the old counts stand whatever the adding did.
    edited.Counts = rt.Counts;
    State.ReplacePoint(PointViewRtNum, std::move(edited), QStringLiteral("правка РТ"));
    // Positions may have moved, so the rows are made anew: after the middle one of samples 0, 1, 2
    // is deleted, the remaining two are numbered 0 and 1, and Snapshot matches the point again.
    FillPointView();
    Host.SaveSession();
    Host.PointChanged(PointViewRtNum);
    return true;
}

TPointViewColumnScale TPointViewModel::ColumnScale(int Column) const {
    TPointViewColumnScale s;
    s.Column = Column;
    const TObjCtpProgram& m = State.GetActiveCtpProgram();
    // The point number packs both grid indexes, RPM first: point 37 is RPM index 2 and throttle
    // index 5.
    const int r = PointViewRtNum / 16;
    const int t = PointViewRtNum % 16;
    // Half the larger gap to a neighbouring grid value; the edges have one neighbour only.
    auto range = [](const TCtpTableName& grid, int i) {
        const int prev =
            i > 0 ? grid[static_cast<size_t>(i)] - grid[static_cast<size_t>(i - 1)] : 0;
        const int next =
            i < 15 ? grid[static_cast<size_t>(i + 1)] - grid[static_cast<size_t>(i)] : 0;
        return RoundHalfEven(std::max(prev, next) / 2.0);
    };
    switch (Column) {
    case 1:
        s.Centre = m.ValueRPM[static_cast<size_t>(r)];
        s.Range = range(m.ValueRPM, r);
        break;
    case 2:
        s.Centre = m.ValueDros[static_cast<size_t>(t)];
        s.Range = range(m.ValueDros, t);
        break;
    case 3:
        // Taken from the stored point, so unsaved edits do not move the centre.
        s.Centre = State.GetRtList().GetByNum(static_cast<uint8_t>(PointViewRtNum)).GetBcnLog();
        s.Range = 20;
        break;
    case 4:
        s.Centre = 1.0;
        s.Range = 0.25;
        break;
    default:
        return s;
    }
    // Cells that do not read are left out, so Values can be shorter than the grid; Rows runs
    // parallel to it and says which grid row each value belongs to.
    for (int row = 1; row <= static_cast<int>(Rows.size()); ++row) {
        double v = 0;
        if (ReadRegionalDouble(Cell(row, Column), v)) {
            s.Values.push_back(v);
            s.Rows.push_back(row);
        }
    }
    return s;
}

TPointCellVerdict TPointViewModel::CheckCell(int Column, const QString& Text) {
    if (Column < 1 || Column >= ColumnCount) return {};
    if (Text.trimmed().isEmpty())
        return {TPointCellCheck::Dropped, DroppedNote(QStringLiteral("Пустое значение"))};
    if (Column <= 2) {
        int32_t v = 0;
        if (!ReadPointInteger(Text, v))
            return {TPointCellCheck::Dropped, DroppedNote(QStringLiteral("Не целое число"))};
        // Same masks as in Save. For RPM, -1 turns into 0xFFFFFFFF and is reported as cut to
        // 65535; 300 in the throttle column is reported as 44.
        const uint32_t mask = Column == 1 ? 0xFFFFu : 0xFFu;
        const auto kept = static_cast<uint32_t>(v) & mask;
        if (v < 0 || static_cast<uint32_t>(v) != kept)
            return {TPointCellCheck::Cut, QStringLiteral("Будет сохранено как %1 (младшие %2 бит)")
                                              .arg(kept)
                                              .arg(Column == 1 ? 16 : 8)};
        return {};
    }
    float v = 0;
    // Reads as Save does, so the note names the regional separator, the likely reason for a
    // refused number.
    if (!ReadPointReal(Text, v))
        return {TPointCellCheck::Dropped,
                DroppedNote(QStringLiteral("Не число (десятичный разделитель ") + u'"' +
                            Regional().DecimalSeparator + u'"' + u')')};
    return {};
}

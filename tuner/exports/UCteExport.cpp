#include "UCteExport.h"

#include "UCteRead.h"
#include "URtNodeFit.h"

#include "NumberFormat.h"
#include "TextCodec.h"
#include "UGridGeometry.h"

#include <QDir>
#include <QFileInfo>

QString CteSectionId(bool Pcn) {
    return Pcn ? QStringLiteral("[454C2B1C]") : QStringLiteral("[279E7F4E]");
}

namespace {
// Section of 256 values, X = RPM index + 1 outer, Z = throttle index + 1 inner.
template <typename TValueOf>
void AppendSection(QStringList& lines, bool pcn, const TValueOf& valueOf) {
    lines.append(CteSectionId(pcn));
    lines.append(pcn ? QStringLiteral("Name=Поправка циклового наполнения")
                     : QStringLiteral("Name=Базовое цикловое наполнение"));
    for (int a = 0; a < kGridSize; ++a)
        for (int b = 0; b < kGridSize; ++b) {
            const int n = RtNumOf(a, b);
            lines.append(CtePointName(n) + u'=' + valueOf(n));
        }
}

void AppendSection(QStringList& lines, const TObjRtList& points, bool pcn) {
    AppendSection(lines, pcn, [&](int n) {
        const TObjRt& rt = points.GetByNum(static_cast<uint8_t>(n));
        // The Single itself rounded to 8 decimals, not its shortest form.
        return pcn ? FormatGeneral(RoundDecimals(rt.GetPcnLog(), 8))
                   : QString::number(rt.GetBcnLog());
    });
}

void AppendSection(QStringList& lines, const TPreparedTable& table) {
    const bool pcn = table.Table == TPrepareTable::Pcn;
    AppendSection(lines, pcn, [&](int n) {
        const double v = table.Points[static_cast<size_t>(n)].Value;
        // PCN values are Singles, written as the plain export writes them.
        return pcn ? FormatGeneral(RoundDecimals(static_cast<float>(v), 8))
                   : QString::number(static_cast<int64_t>(v));
    });
}
} // namespace

QStringList BuildCteLines(const TObjRtList& points, TCteTables tables) {
    QStringList lines;
    if (tables != TCteTables::Bcn) AppendSection(lines, points, true);
    if (tables == TCteTables::Both) lines.append(QString());
    if (tables != TCteTables::Pcn) AppendSection(lines, points, false);
    return lines;
}

TPreparedCte PrepareCte(const TObjRtList& points, const TPrepareOptions& options, int32_t minHit,
                        const TRtLocks& locks) {
    return {PrepareLearnedTable(points, TPrepareTable::Pcn, options, minHit, locks),
            PrepareLearnedTable(points, TPrepareTable::Bcn, options, minHit, locks)};
}

QStringList BuildCteLines(const TPreparedCte& prepared, TCteTables tables) {
    QStringList lines;
    if (tables != TCteTables::Bcn) AppendSection(lines, prepared.Pcn);
    if (tables == TCteTables::Both) lines.append(QString());
    if (tables != TCteTables::Pcn) AppendSection(lines, prepared.Bcn);
    return lines;
}

QString ProposeCteFileName(const QString& lastName, TCteTables tables) {
    const QString prefix = tables == TCteTables::Pcn   ? QStringLiteral("PCN ")
                           : tables == TCteTables::Bcn ? QStringLiteral("BCN ")
                                                       : QStringLiteral("PCN BCN ");
    return CleanFileNamePart(prefix + QFileInfo(lastName).fileName());
}

bool WriteCteFile(const QString& path, const TObjRtList& points, TCteTables tables,
                  QString* error) {
    return WriteTextFileAtomic(path, JoinLinesCrLf(BuildCteLines(points, tables)), error);
}

bool WriteCteFile(const QString& path, const TPreparedCte& prepared, TCteTables tables,
                  QString* error) {
    return WriteTextFileAtomic(path, JoinLinesCrLf(BuildCteLines(prepared, tables)), error);
}

QString CteFolderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

bool ExportCte(TTunerState& state, const QString& path, TCteTables tables, QString* error) {
    if (!CheckPrepareOptions(state.GetSettings().Prepare, error)) return false;
    state.GetSettings().Pathes.ExportCte = CteFolderOf(path);
    return WriteCteFile(path,
                        PrepareCte(state.GetRtList(), state.GetSettings().Prepare,
                                   state.GetSettings().Study.MinHit, state.GetLocks()),
                        tables, error);
}

#include "UCteExport.h"

#include "NumberFormat.h"
#include "TextCodec.h"
#include "UGridGeometry.h"

#include <QDir>
#include <QFileInfo>

namespace {
void AppendSection(QStringList& lines, const TObjRtList& points, bool pcn) {
    lines.append(pcn ? QStringLiteral("[454C2B1C]") : QStringLiteral("[279E7F4E]"));
    lines.append(pcn ? QStringLiteral("Name=Поправка циклового наполнения")
                     : QStringLiteral("Name=Базовое цикловое наполнение"));
    for (int a = 1; a <= kGridSize; ++a)
        for (int b = 1; b <= kGridSize; ++b) {
            const TObjRt& rt = points.GetByNum(static_cast<uint8_t>(RtNumOf(a - 1, b - 1)));
            // The Single itself rounded to 8 decimals, not its shortest form.
            const QString value = pcn ? FormatGeneral(RoundDecimals(rt.GetPcnLog(), 8))
                                      : QString::number(rt.GetBcnLog());
            lines.append(QStringLiteral("X%1Z%2=").arg(a).arg(b) + value);
        }
}
} // namespace

QStringList BuildCteLines(const TObjRtList& points, TCteTables tables) {
    QStringList lines;
    if (tables != TCteTables::Bcn) AppendSection(lines, points, true);
    if (tables == TCteTables::Both) lines.append(QString());
    if (tables != TCteTables::Pcn) AppendSection(lines, points, false);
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

QString CteFolderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

bool ExportCte(TTunerState& state, const QString& path, TCteTables tables, QString* error) {
    state.Settings->Pathes.ExportCte = CteFolderOf(path);
    return WriteCteFile(path, *state.RtList, tables, error);
}

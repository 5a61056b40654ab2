#include "UCteRead.h"

#include "NumberFormat.h"
#include "TextCodec.h"
#include "UCteExport.h"

#include <QRegularExpression>

#include <cmath>

bool ReadCteTables(const QString& Path, TTablePair& Out, QString* Error) {
    QString text;
    QString why;
    if (!ReadTextFile(Path, text, &why)) {
        if (Error) *Error = QStringLiteral("%1: %2").arg(Path, why);
        return false;
    }
    auto fail = [&](int line, const QString& reason) {
        if (Error) *Error = QStringLiteral("%1:%2: %3").arg(Path).arg(line).arg(reason);
        return false;
    };
    static const QRegularExpression valueLine(QStringLiteral("^X(\\d+)Z(\\d+)=(.*)$"));
    TTablePair read;
    std::array<bool, kRtCount> seen[2]{};
    int section = -1; // 0 PCN, 1 BCN
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (int k = 0; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        const int number = k + 1;
        if (line.isEmpty() || line.startsWith(QLatin1String("Name="))) continue;
        if (line == CteSectionId(true) || line == CteSectionId(false)) {
            section = line == CteSectionId(true) ? 0 : 1;
            continue;
        }
        if (line.startsWith(u'['))
            return fail(number, QStringLiteral("unknown section %1").arg(line));
        const QRegularExpressionMatch m = valueLine.match(line);
        if (!m.hasMatch()) return fail(number, QStringLiteral("not a value line: %1").arg(line));
        if (section < 0) return fail(number, QStringLiteral("a value before any section"));
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        double v = 0;
        if (a < 1 || a > kGridSize || b < 1 || b > kGridSize)
            return fail(number, QStringLiteral("no such point: %1").arg(line));
        if (!ParseDecimal(m.captured(3), v) || !std::isfinite(v) || v < 0)
            return fail(number, QStringLiteral("not a value: %1").arg(m.captured(3)));
        const auto n = static_cast<size_t>(RtNumOf(a - 1, b - 1));
        auto& was = seen[section][n];
        if (was) return fail(number, QStringLiteral("X%1Z%2 given twice").arg(a).arg(b));
        was = true;
        (section == 0 ? read.Pcn : read.Bcn)[n] = v;
    }
    for (int s = 0; s < 2; ++s)
        for (int n = 0; n < kRtCount; ++n)
            if (!seen[s][static_cast<size_t>(n)]) {
                if (Error)
                    *Error = QStringLiteral("%1: the %2 table lacks %3")
                                 .arg(Path, s == 0 ? QStringLiteral("PCN") : QStringLiteral("BCN"),
                                      CtePointName(n));
                return false;
            }
    Out = read;
    return true;
}

QString CtePointName(int Point) {
    return QStringLiteral("X%1Z%2").arg(RtRpmIndex(Point) + 1).arg(RtDrosIndex(Point) + 1);
}

#include "UPreparedHint.h"

#include "NumberFormat.h"

QString PreparedValueText(TPrepareTable Table, double V) {
    return Table == TPrepareTable::Bcn ? QString::number(static_cast<int64_t>(V))
                                       : FormatGeneral(RoundDecimals(V, 3));
}

QString PreparedKindText(TPreparedKind Kind) {
    switch (Kind) {
    case TPreparedKind::Learned:
        return QStringLiteral("обучено");
    case TPreparedKind::Filled:
        return QStringLiteral("заполнено");
    case TPreparedKind::Smoothed:
        return QStringLiteral("сглажено");
    case TPreparedKind::Limited:
        return QStringLiteral("ограничено");
    case TPreparedKind::Firmware:
        break;
    }
    return QStringLiteral("из прошивки");
}

QString PreparedPointHint(const TPreparedTable& Table, int RtNum) {
    const TPreparedPoint& p = Table.Points[static_cast<size_t>(RtNum & (kRtCount - 1))];
    QStringList lines;
    lines << QStringLiteral("Подготовленная таблица: %1 (прошивка %2)")
                 .arg(PreparedValueText(Table.Table, p.Value),
                      PreparedValueText(Table.Table, p.Firmware));
    switch (p.Kind) {
    case TPreparedKind::Filled:
        lines << QStringLiteral("Заполнено от надёжных соседних точек: %1, радиус %2")
                     .arg(p.FillSources)
                     .arg(Table.Options.FillRadius);
        break;
    case TPreparedKind::Limited:
        if (p.FillSources > 0)
            lines << QStringLiteral("Заполнено от надёжных соседних точек: %1, радиус %2")
                         .arg(p.FillSources)
                         .arg(Table.Options.FillRadius);
        lines << QStringLiteral("Ограничено изменение ±%1 %: без ограничения было %2")
                     .arg(Table.Options.LimitPercent)
                     .arg(PreparedValueText(Table.Table, p.Unlimited));
        break;
    case TPreparedKind::Smoothed:
        lines << QStringLiteral("Сглажено по соседним точкам");
        break;
    case TPreparedKind::Learned:
        lines << QStringLiteral("Обучено");
        break;
    case TPreparedKind::Firmware:
        lines << QStringLiteral("Значение прошивки");
        break;
    }
    return lines.join(u'\n');
}

QString PreparedCountsText(const TPreparedTable& Table) {
    QStringList parts;
    for (const TPreparedKind k :
         {TPreparedKind::Learned, TPreparedKind::Filled, TPreparedKind::Smoothed,
          TPreparedKind::Limited, TPreparedKind::Firmware})
        parts << PreparedKindText(k) + u' ' + QString::number(Table.Count(k));
    return parts.join(QStringLiteral(", "));
}

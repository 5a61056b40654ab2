#include "URtCsvExport.h"

#include "NumberFormat.h"

#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
QString Field(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString Number(double value, int decimals) {
    if (!std::isfinite(value)) return QString();
    return FormatGeneral(RoundDecimals(value, decimals), u'.');
}
} // namespace

QByteArray RtTablesCsv(const TObjRtList& Points, int32_t MinHit) {
    QStringList header{QStringLiteral("РТ"),
                       QStringLiteral("Обороты"),
                       QStringLiteral("Дроссель"),
                       QStringLiteral("Попаданий"),
                       QStringLiteral("БЦН обучение"),
                       QStringLiteral("БЦН прошивка"),
                       QStringLiteral("БЦН разница"),
                       QStringLiteral("ПЦН обучение"),
                       QStringLiteral("ПЦН прошивка"),
                       QStringLiteral("ПЦН разница"),
                       QStringLiteral("Коэф. коррекции"),
                       QStringLiteral("Отсчетов в РТ"),
                       QStringLiteral("Записано")};
    for (const TStudyCondition& c : StudyConditions())
        header << QStringLiteral("Не прошли: ") + c.Caption;
    // Only points learned beside a wideband name it: the table without one stays as it was.
    const bool wideband = std::any_of(Points.Items.begin(), Points.Items.end(),
                                      [](const TObjRt& rt) { return rt.Counts.WidebandSeen > 0; });
    if (wideband) header << QStringLiteral("Не прошли: ") + WidebandCondition().Caption;
    header << QStringLiteral("Разброс наполнения") << QStringLiteral("Ошибка БЦН")
           << QStringLiteral("Ошибка БЦН %") << QStringLiteral("Разброс коэф. коррекции")
           << QStringLiteral("Ошибка ПЦН %") << QStringLiteral("Независимых замеров")
           << QStringLiteral("Достоверность");

    QString text;
    for (QString& h : header)
        h = Field(h);
    text += header.join(u',') + QStringLiteral("\r\n");
    for (const TObjRt& rt : Points.Items) {
        const TRtSpread& s = rt.Spread;
        QStringList row{QString::number(rt.RtNum),
                        QString::number(rt.RtRpm),
                        QString::number(rt.RtDros),
                        QString::number(rt.GetHitCount()),
                        QString::number(rt.GetBcnLog()),
                        QString::number(rt.GetBcnProg()),
                        QString::number(int(rt.GetBcnLog()) - int(rt.GetBcnProg())),
                        Number(rt.GetPcnLog(), 3),
                        Number(rt.GetPcnProg(), 3),
                        Number(double(rt.GetPcnLog()) - rt.GetPcnProg(), 3),
                        Number(rt.GetKoefLog(), 3),
                        QString::number(rt.Counts.Seen),
                        QString::number(rt.Counts.Kept)};
        for (uint32_t f : rt.Counts.Failed)
            row << QString::number(f);
        if (wideband) row << QString::number(rt.Counts.FailedWideband);
        const bool spread = s.Count >= 2;
        row << (spread ? Number(s.SdBcn(), 2) : QString())
            << (spread ? Number(rt.SeBcn(), 2) : QString())
            << (spread ? Number(rt.RelSeBcn() * 100, 2) : QString())
            << (spread ? Number(s.SdKoef(), 4) : QString())
            << (spread && s.MeanKoef > 0 ? Number(rt.SeKoef() / s.MeanKoef * 100, 2) : QString())
            << QString::number(s.Windows) << Field(RtTierText(rt.GetTier(MinHit)));
        text += row.join(u',') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteRtTablesCsv(const QString& Path, const TObjRtList& Points, int32_t MinHit,
                      QString* Error) {
    QSaveFile file(Path);
    const QByteArray bytes = RtTablesCsv(Points, MinHit);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (Error) *Error = file.errorString();
        return false;
    }
    return true;
}

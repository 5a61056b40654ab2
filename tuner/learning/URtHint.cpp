#include "URtHint.h"

#include "NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {
QString Rounded(double value, int decimals) {
    return FormatGeneral(RoundDecimals(value, decimals));
}

// A share of the samples seen in whole percent.
QString Share(uint32_t part, uint32_t whole) {
    if (whole == 0) return QStringLiteral("?%");
    return QString::number(std::lround(100.0 * part / whole)) + u'%';
}

QString FailureText(const TRtFailure& f, uint32_t seen, const QString& between) {
    return RtFailureCaption(f.Condition) + between + QString::number(f.Count) +
           QStringLiteral(" (") + Share(f.Count, seen) + u')';
}

QString RelativeErrorText(const TObjRt& Rt) {
    const double rel = Rt.RelSeBcn();
    if (!std::isfinite(rel)) return QStringLiteral("?");
    return Rounded(rel * 100, 1) + u'%';
}

// The learned PCN's standard error relative to it: the mean coefficient's.
QString PcnErrorText(const TObjRt& Rt) {
    if (Rt.Spread.MeanKoef <= 0) return QStringLiteral("?");
    return Rounded(Rt.SeKoef() / Rt.Spread.MeanKoef * 100, 1) + u'%';
}

// Why a point with samples enough is not trusted for its places.
QString PositionText(const TObjRt& Rt) {
    return QStringLiteral("БЦН смещён местом записей на %1%, больше своей ошибки: записи сняты "
                          "в стороне от узла, точка не надёжна")
        .arg(Rounded(Rt.PositionShift() * 100, 1));
}
} // namespace

QString RtFailureCaption(int Condition) {
    if (Condition >= 0 && Condition < kStudyConditionCount)
        return StudyConditions()[static_cast<size_t>(Condition)].Caption;
    if (Condition == kRtWidebandReason) return WidebandCondition().Caption;
    return QStringLiteral("точка заблокирована");
}

std::vector<TRtFailure> RtFailuresByFrequency(const TRtCounts& Counts) {
    std::vector<TRtFailure> out;
    for (int c = 0; c < kStudyConditionCount; ++c)
        if (Counts.Failed[static_cast<size_t>(c)] > 0)
            out.push_back({c, Counts.Failed[static_cast<size_t>(c)]});
    if (Counts.FailedWideband > 0) out.push_back({kRtWidebandReason, Counts.FailedWideband});
    if (Counts.Locked > 0) out.push_back({kRtLockedReason, Counts.Locked});
    std::stable_sort(out.begin(), out.end(),
                     [](const TRtFailure& a, const TRtFailure& b) { return a.Count > b.Count; });
    return out;
}

QString RtCellHint(const TObjRt& Rt, int32_t MinHit) {
    const TRtCounts& c = Rt.Counts;
    const TRtSpread& s = Rt.Spread;
    QStringList lines;
    lines << QStringLiteral("Попаданий: %1").arg(Rt.GetHitCount());
    lines << QStringLiteral("Отсчетов в РТ: %1, записано: %2").arg(c.Seen).arg(c.Kept);
    const std::vector<TRtFailure> failures = RtFailuresByFrequency(c);
    if (!failures.empty()) {
        lines << QStringLiteral("Не прошли условия:");
        for (const TRtFailure& f : failures)
            lines << QStringLiteral("  ") + FailureText(f, c.Seen, QStringLiteral(": "));
    }
    if (s.Count >= 2) {
        lines << QStringLiteral("Разброс наполнения: %1, ошибка БЦН: %2 (%3)")
                     .arg(Rounded(s.SdBcn(), 2), Rounded(Rt.SeBcn(), 2), RelativeErrorText(Rt));
        lines << QStringLiteral("Разброс коэф. коррекции: %1, ошибка ПЦН: %2")
                     .arg(Rounded(s.SdKoef(), 4), PcnErrorText(Rt));
        lines << QStringLiteral("Независимых замеров (по %1 с): %2, заездов в точку: %3")
                     .arg(kSpreadWindow / 100)
                     .arg(s.Windows)
                     .arg(s.Visits);
        if (Rt.PositionBiased()) lines << PositionText(Rt);
    }
    lines << QStringLiteral("Достоверность: ") + RtTierText(Rt.GetTier(MinHit));
    return lines.join(u'\n');
}

QString RtSummaryText(const TObjRt& Rt, int32_t MinHit) {
    const TRtCounts& c = Rt.Counts;
    const TRtSpread& s = Rt.Spread;
    QString text = QStringLiteral("Попаданий: %1, отсчетов в РТ: %2, записано: %3.")
                       .arg(Rt.GetHitCount())
                       .arg(c.Seen)
                       .arg(c.Kept);
    const std::vector<TRtFailure> failures = RtFailuresByFrequency(c);
    if (!failures.empty()) {
        QStringList parts;
        for (const TRtFailure& f : failures)
            parts << FailureText(f, c.Seen, QStringLiteral(" "));
        text += QStringLiteral(" Не прошли: ") + parts.join(QStringLiteral(", ")) + u'.';
    }
    text += QStringLiteral(" Достоверность: ") + RtTierText(Rt.GetTier(MinHit));
    if (s.Count >= 2) text += QStringLiteral(" (ошибка БЦН ") + RelativeErrorText(Rt) + u')';
    if (Rt.PositionBiased()) text += QStringLiteral(". ") + PositionText(Rt);
    return text + u'.';
}

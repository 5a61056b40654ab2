#include "URtTrust.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TRtCounts::Count(const TObjLogItem& LogItem, const TSettingsControl& Control) {
    ++Seen;
    if (LogItem.AdditIsSave) ++Kept;
    if (LogItem.AdditLocked) ++Locked;
    const auto& conditions = StudyConditions();
    const bool wideband = JudgedByWideband(LogItem, Control);
    for (size_t c = 0; c < conditions.size(); ++c)
        if (Control.*conditions[c].Switch && !(LogItem.*conditions[c].Flag) &&
            ConditionApplies(c, wideband))
            ++Failed[c];
    if (wideband) {
        ++WidebandSeen;
        if (!LogItem.StudyWideband) ++FailedWideband;
    }
}

void TRtVisitMeans::Add(double Value, uint32_t InVisit) {
    const double d = Value - Mean;
    Mean += d / InVisit;
    M2 += d * (Value - Mean);
}

void TRtVisitMeans::Close() {
    ClosedSum += Mean;
    ClosedSum2 += Mean * Mean;
    ClosedM2 += M2;
    Mean = M2 = 0;
}

void TRtSpread::Add(uint16_t Bcn, float Koef, uint32_t Time) {
    if (Count == 0 || Time < LastTime || Time - LastTime > kVisitGap) {
        if (Visits > 0) {
            ClosedCount2 += static_cast<double>(VisitCount) * VisitCount;
            ClosedInvWindows += 1.0 / std::max<uint32_t>(VisitWindows, 1);
            VisitBcn.Close();
            VisitKoef.Close();
        }
        ++Visits;
        VisitCount = VisitWindows = 0;
    }
    if (Count == 0 || Time < LastTime || Time - WindowStart >= kSpreadWindow || VisitWindows == 0) {
        ++Windows;
        ++VisitWindows;
        WindowStart = Time;
    }
    LastTime = Time;
    ++VisitCount;
    VisitBcn.Add(Bcn, VisitCount);
    VisitKoef.Add(Koef, VisitCount);
    ++Count;
    const double n = Count;
    const double b = Bcn;
    const double db = b - MeanBcn;
    MeanBcn += db / n;
    M2Bcn += db * (b - MeanBcn);
    const double k = Koef;
    const double dk = k - MeanKoef;
    MeanKoef += dk / n;
    M2Koef += dk * (k - MeanKoef);
}

double TRtSpread::SdBcn() const {
    return Count < 2 ? 0.0 : std::sqrt(std::max(0.0, M2Bcn) / (Count - 1));
}

double TRtSpread::SdKoef() const {
    return Count < 2 ? 0.0 : std::sqrt(std::max(0.0, M2Koef) / (Count - 1));
}

double TRtSpread::EffectiveVisits() const {
    if (Count == 0) return 0;
    const double squares = ClosedCount2 + static_cast<double>(VisitCount) * VisitCount;
    return static_cast<double>(Count) * Count / squares;
}

double TRtSpread::SeBcn(const TRtDrift& Drift) const {
    if (Count < 2) return 0.0;
    const double sd = SdBcn();
    const double drift = Drift.Known ? Drift.Bcn * MeanBcn * MeanBcn : sd * sd;
    return std::sqrt(sd * sd / Windows + drift / EffectiveVisits());
}

double TRtSpread::SeKoef(const TRtDrift& Drift) const {
    if (Count < 2) return 0.0;
    const double sd = SdKoef();
    const double drift = Drift.Known ? Drift.Koef : sd * sd;
    return std::sqrt(sd * sd / Windows + drift / EffectiveVisits());
}

double TRtSpread::RelSeBcn(const TRtDrift& Drift) const {
    if (Count == 0) return 0;
    // A mean of zero air filling learns nothing (the point shows the firmware value).
    if (MeanBcn <= 0) return std::numeric_limits<double>::infinity();
    return SeBcn(Drift) / MeanBcn;
}

namespace {
// The variance of a point's visit means beyond what their own spread explains, times
// (visits - 1).
double ExcessVariance(const TRtVisitMeans& m, const TRtSpread& s) {
    const double v = s.Visits;
    const double sum = m.ClosedSum + m.Mean;
    const double between = m.ClosedSum2 + m.Mean * m.Mean - sum * sum / v;
    const double within = s.Count > s.Visits ? (m.ClosedM2 + m.M2) / (s.Count - s.Visits) : 0;
    const double meanInvWindows =
        (s.ClosedInvWindows + 1.0 / std::max<uint32_t>(s.VisitWindows, 1)) / v;
    return between - (v - 1) * within * meanInvWindows;
}
} // namespace

TRtDriftEvidence TRtSpread::DriftEvidence() const {
    TRtDriftEvidence e;
    if (Visits < 2 || MeanBcn <= 0) return e;
    e.Weight = Visits - 1;
    e.Bcn = ExcessVariance(VisitBcn, *this) / (MeanBcn * MeanBcn);
    e.Koef = ExcessVariance(VisitKoef, *this);
    return e;
}

TRtDrift DriftFromEvidence(const TRtDriftEvidence& Sum) {
    TRtDrift d;
    d.Known = Sum.Weight >= kDriftMinRepeats;
    if (!d.Known) return d;
    d.Bcn = std::max(0.0, Sum.Bcn / Sum.Weight);
    d.Koef = std::max(0.0, Sum.Koef / Sum.Weight);
    return d;
}

TRtTier RtTier(const TRtSpread& Spread, int32_t MinHit, const TRtDrift& Drift) {
    const int64_t least = std::max<int64_t>(MinHit, 2);
    if (Spread.Count < least) return TRtTier::Few;
    if (Spread.RelSeBcn(Drift) > kRelSeBcnLimit) return TRtTier::Spread;
    return TRtTier::Sure;
}

QString RtTierText(TRtTier Tier) {
    switch (Tier) {
    case TRtTier::Few:
        return QStringLiteral("мало данных");
    case TRtTier::Spread:
        return QStringLiteral("разброс");
    case TRtTier::Sure:
        break;
    }
    return QStringLiteral("надёжно");
}

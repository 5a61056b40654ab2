#include "URtTrust.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TRtCounts::Count(const TObjLogItem& LogItem, const TSettingsControl& Control) {
    ++Seen;
    if (LogItem.AdditIsSave) ++Kept;
    if (LogItem.AdditLocked) ++Locked;
    const auto& conditions = StudyConditions();
    for (size_t c = 0; c < conditions.size(); ++c)
        if (Control.*conditions[c].Switch && !(LogItem.*conditions[c].Flag)) ++Failed[c];
}

void TRtSpread::Add(uint16_t Bcn, float Koef, uint32_t Time) {
    if (Count == 0 || Time < LastTime || Time - WindowStart >= kSpreadWindow) {
        ++Windows;
        WindowStart = Time;
    }
    LastTime = Time;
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

double TRtSpread::SeBcn() const {
    return Count < 2 ? 0.0 : SdBcn() / std::sqrt(static_cast<double>(Windows));
}

double TRtSpread::SeKoef() const {
    return Count < 2 ? 0.0 : SdKoef() / std::sqrt(static_cast<double>(Windows));
}

double TRtSpread::RelSeBcn() const {
    if (Count == 0) return 0;
    // A mean of zero air filling learns nothing (the point shows the firmware value).
    if (MeanBcn <= 0) return std::numeric_limits<double>::infinity();
    return SeBcn() / MeanBcn;
}

TRtTier RtTier(const TRtSpread& Spread, int32_t MinHit) {
    const int64_t least = std::max<int64_t>(MinHit, 2);
    if (Spread.Count < least) return TRtTier::Few;
    if (Spread.RelSeBcn() > kRelSeBcnLimit) return TRtTier::Spread;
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

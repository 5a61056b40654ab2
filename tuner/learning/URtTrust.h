#pragma once

#include "UObjLogItem.h"
#include "UStudyConditions.h"
#include "UStudySettings.h"

#include <QString>
#include <array>
#include <cstdint>

// What happened to the samples that reached a point on the live road (or a replayed log):
// how many arrived, how many it kept, and per condition (StudyConditions() order) how many
// failed it while its switch was on. A sample may fail several.
struct TRtCounts {
    uint32_t Seen = 0;
    uint32_t Kept = 0;
    std::array<uint32_t, kStudyConditionCount> Failed{};
    // Met every condition, refused because the point is locked.
    uint32_t Locked = 0;

    void Count(const TObjLogItem& LogItem, const TSettingsControl& Control);
    bool operator==(const TRtCounts&) const = default;
};

// How far the kept samples of a point agree, updated per kept sample (Welford), so nothing is
// rescanned. The air filling is taken as the point keeps it for the learned BCN: each
// sample's value rounded to a whole number.
struct TRtSpread {
    uint32_t Count = 0;
    double MeanBcn = 0;
    double M2Bcn = 0;
    double MeanKoef = 0;
    double M2Koef = 0;

    void Add(uint16_t Bcn, float Koef);
    // Sample standard deviations (n - 1); 0 below two samples.
    double SdBcn() const;
    double SdKoef() const;
    // Standard error of the learned BCN (the mean), absolute and relative to the mean.
    double SeBcn() const;
    double RelSeBcn() const;
};

// How far a point's learned values can be trusted.
enum class TRtTier { Few, Spread, Sure };

// A relative standard error of the learned BCN above this makes a point "разброс".
inline constexpr double kRelSeBcnLimit = 0.02;

// Fewer than MinHit kept samples (and never fewer than two: one sample tells no spread) is
// "мало данных"; then a relative standard error above kRelSeBcnLimit is "разброс".
TRtTier RtTier(const TRtSpread& Spread, int32_t MinHit);
// "мало данных", "разброс", "надёжно".
QString RtTierText(TRtTier Tier);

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

// Kept samples closer in time than this (hundredths of a second, the unit of CounterTime) count
// as one measurement for the standard errors: within it the coefficient follows one or two
// oxygen-sensor cycles and the engine's slow drift, so its samples move together.
inline constexpr uint32_t kSpreadWindow = 500;

// How far the kept samples of a point agree, updated per kept sample (Welford), so nothing is
// rescanned. The air filling is taken as the point keeps it for the learned BCN: each
// sample's value rounded to a whole number.
struct TRtSpread {
    uint32_t Count = 0;
    double MeanBcn = 0;
    double M2Bcn = 0;
    double MeanKoef = 0;
    double M2Koef = 0;
    // Stretches of kSpreadWindow the kept samples fell into: one opens with the first sample
    // past the current one's end, or with a sample earlier than the last (a later run of the
    // tuner counts its time from zero again).
    uint32_t Windows = 0;
    uint32_t WindowStart = 0;
    uint32_t LastTime = 0;

    void Add(uint16_t Bcn, float Koef, uint32_t Time);
    // Sample standard deviations (n - 1); 0 below two samples.
    double SdBcn() const;
    double SdKoef() const;
    // Standard errors of the learned BCN and of the mean coefficient: the spread over the
    // square root of the stretches, not of the samples, since the samples of one stretch are
    // not independent (counting them so made the errors two to three times too small).
    double SeBcn() const;
    double RelSeBcn() const;
    double SeKoef() const;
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

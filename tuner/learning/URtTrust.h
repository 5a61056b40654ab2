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
    // Judged by a wideband (WidebandCondition()), and of those without a valid reading.
    uint32_t WidebandSeen = 0;
    uint32_t FailedWideband = 0;

    void Count(const TObjLogItem& LogItem, const TSettingsControl& Control);
    bool operator==(const TRtCounts&) const = default;
};

// Kept samples closer in time than this (hundredths of a second, the unit of CounterTime) count
// as one measurement for the standard errors: within it the coefficient follows one or two
// oxygen-sensor cycles and the engine's slow drift, so its samples move together.
inline constexpr uint32_t kSpreadWindow = 500;

// Kept samples of a point further apart than this (hundredths of a second) belong to separate
// visits: the driver left the point and came back. The engine's needs drift on scales of
// 5-30 s, so two visits differ by that drift however many samples each holds.
inline constexpr uint32_t kVisitGap = 1000;

// How much a point's mean may move between visits by the engine's slow drift: a variance per
// table (BCN relative to its mean, the coefficient as it is), estimated once for the session
// from the points visited more than once (TObjRtList::Drift). Known is false while too few
// points tell it; then a point counts its own spread as what its visits may differ by. A lone
// point outside a session knows no drift.
struct TRtDrift {
    bool Known = true;
    double Bcn = 0;
    double Koef = 0;
};

// Between-visit figures of one quantity of a point, updated per kept sample.
struct TRtVisitMeans {
    double Mean = 0;                      // of the current visit
    double M2 = 0;                        // of the current visit, about its mean
    double ClosedSum = 0, ClosedSum2 = 0; // of the closed visits' means
    double ClosedM2 = 0;                  // the closed visits' sums of squares

    void Add(double Value, uint32_t InVisit);
    void Close();
};

// What a point tells about the session's drift: a sum of (visits - 1) x (the variance of its
// visit means beyond what their own spread explains), and of (visits - 1).
struct TRtDriftEvidence {
    double Bcn = 0, Koef = 0;
    double Weight = 0;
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
    // Stretches of kSpreadWindow the kept samples fell into: one opens with the first sample
    // past the current one's end, or with a sample earlier than the last (a later run of the
    // tuner counts its time from zero again).
    uint32_t Windows = 0;
    uint32_t WindowStart = 0;
    uint32_t LastTime = 0;
    // Visits (kVisitGap): how many, the samples and stretches of the current one, and over
    // the closed ones the sum of squared sample counts and of 1 / stretches.
    uint32_t Visits = 0;
    uint32_t VisitCount = 0;
    uint32_t VisitWindows = 0;
    double ClosedCount2 = 0;
    double ClosedInvWindows = 0;
    TRtVisitMeans VisitBcn;
    TRtVisitMeans VisitKoef;

    void Add(uint16_t Bcn, float Koef, uint32_t Time);
    // Sample standard deviations (n - 1); 0 below two samples.
    double SdBcn() const;
    double SdKoef() const;
    // Standard errors of the learned BCN and of the mean coefficient: the spread over the
    // square root of the stretches, not of the samples, since the samples of one stretch are
    // not independent (counting them so made the errors two to three times too small); and the
    // session's drift between visits over the effective number of visits (samples squared over
    // the sum of each visit's samples squared), so that a point seen once is never surer than
    // the drift allows.
    double SeBcn(const TRtDrift& Drift = {}) const;
    double RelSeBcn(const TRtDrift& Drift = {}) const;
    double SeKoef(const TRtDrift& Drift = {}) const;
    double EffectiveVisits() const;
    TRtDriftEvidence DriftEvidence() const;
};

// Points visited more than once tell the drift once they add up to this many repeat visits.
inline constexpr double kDriftMinRepeats = 8;
// The session's drift from the evidence of all its points.
TRtDrift DriftFromEvidence(const TRtDriftEvidence& Sum);

// How far a point's learned values can be trusted.
enum class TRtTier { Few, Spread, Sure };

// A relative standard error of the learned BCN above this makes a point "разброс".
inline constexpr double kRelSeBcnLimit = 0.02;

// Fewer than MinHit kept samples (and never fewer than two: one sample tells no spread) is
// "мало данных"; then a relative standard error above kRelSeBcnLimit is "разброс".
TRtTier RtTier(const TRtSpread& Spread, int32_t MinHit, const TRtDrift& Drift = {});
// A trusted point: one with kept samples whose tier is "надёжно". The figures of accuracy, the
// command line's sets and the prepared export all mean this.
inline bool RtTrusted(uint32_t Hits, TRtTier Tier) {
    return Hits > 0 && Tier == TRtTier::Sure;
}
// "мало данных", "разброс", "надёжно".
QString RtTierText(TRtTier Tier);

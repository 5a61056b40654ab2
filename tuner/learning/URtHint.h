#pragma once

#include "UObjRt.h"

#include <QString>
#include <cstdint>
#include <vector>

// A failed condition of a point and how many samples failed it.
struct TRtFailure {
    int Condition = 0; // StudyConditions() index, or kRtLockedReason
    uint32_t Count = 0;
};

// The reason of a refusal that is no condition: the point is locked.
inline constexpr int kRtLockedReason = kStudyConditionCount;
// The wideband's own condition, beside the nine.
inline constexpr int kRtWidebandReason = kStudyConditionCount + 1;
// The condition's caption in the panel (the wideband's too), or "точка заблокирована".
QString RtFailureCaption(int Condition);

// The conditions that failed at least once, most frequent first (ties in condition order).
std::vector<TRtFailure> RtFailuresByFrequency(const TRtCounts& Counts);

// The hint of a data cell of the main grid: hits, samples seen and kept, the failed conditions
// by their panel captions with counts and shares of the samples seen, the spread and the tier.
QString RtCellHint(const TObjRt& Rt, int32_t MinHit);
// The same in one paragraph, for the line above the rows of the operating-point view.
QString RtSummaryText(const TObjRt& Rt, int32_t MinHit);

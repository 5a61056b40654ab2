#pragma once

#include "IniFile.h"
#include "UGridGeometry.h"
#include "UObjRt.h"

#include <array>

// The points' sample counts in the session configuration file, in a section of their own that
// older readers skip: a key naming the fields, then one key per point that saw samples
// ("Rt.37=120,80,0,30,..."), fields in that order.
inline const QString kRtCountsSection = QStringLiteral("RtCounts");

using TRtCountsTable = std::array<TRtCounts, kRtCount>;

// Replaces the section with the points' counts.
void WriteRtCounts(TIniFile& Ini, const TObjRtList& Points);
void WriteRtCounts(TIniFile& Ini, const TRtCountsTable& Counts);
TRtCountsTable RtCountsOf(const TObjRtList& Points);
// The counts of the section; zero for a point without a key (an older session) and for a point
// whose entry does not read or cannot be true (more kept than seen, a condition failed by more
// samples than were refused).
TRtCountsTable ReadRtCounts(const TIniFile& Ini);

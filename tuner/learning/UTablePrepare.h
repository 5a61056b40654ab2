#pragma once

#include "UGridGeometry.h"
#include "URtTrust.h"

#include "UObjRt.h"
#include <QString>

#include <array>
#include <cstdint>

// Preparing a learned table for flashing: only trusted points, their correction spread into
// unvisited neighbours, smoothed and limited, in that order. The correction factor of a point is
// its learned value divided by the firmware's. With every step off the table is the learned one,
// as the plain export writes it.

inline constexpr int32_t kFillRadiusMin = 1;
inline constexpr int32_t kFillRadiusMax = 3;
inline constexpr int32_t kLimitPercentMin = 1;
inline constexpr int32_t kLimitPercentMax = 100;

struct TPrepareOptions {
    bool TrustedOnly = false;
    bool Fill = false;
    int32_t FillRadius = 1;
    bool Smooth = false;
    bool Limit = false;
    int32_t LimitPercent = 15;
    // Before the steps: the learned BCN carried to the nodes by the firmware's shape
    // (URtNodeFit.h), with its own standard errors and tiers.
    bool NodeFit = false;

    bool AnyOn() const { return NodeFit || TrustedOnly || Fill || Smooth || Limit; }
    bool operator==(const TPrepareOptions&) const = default;
};

// False with the reason when the fill radius or the limit is out of its range.
bool CheckPrepareOptions(const TPrepareOptions& Options, QString* Error = nullptr);

enum class TPrepareTable { Pcn, Bcn };

// What the preparation knows of a point.
struct TPrepareInputPoint {
    double Firmware = 0; // the firmware's value
    double Learned = 0;  // the learned value as the plain export writes it
    uint32_t Hits = 0;   // kept samples
    TRtTier Tier = TRtTier::Few;
    double SeLearned = 0; // standard error of Learned, in its unit
    // Locked by the user: its learned value goes out as it is, whatever the steps do around it.
    bool Locked = false;
};

struct TPrepareInput {
    TPrepareTable Table = TPrepareTable::Bcn;
    std::array<TPrepareInputPoint, kRtCount> Points{};
};

// The points' learned tables (BCN: GetBcnLog, PCN: GetPcnLog) with their trust under MinHit.
TPrepareInput PrepareInputOf(const TObjRtList& Points, TPrepareTable Table, int32_t MinHit,
                             const TRtLocks& Locks = {});

// What happened to a point, in the order of the steps; the last step that changed it wins,
// except that a filled point stays filled through the smoothing.
enum class TPreparedKind { Firmware, Learned, Filled, Smoothed, Limited };
inline constexpr int kPreparedKindCount = 5;

struct TPreparedPoint {
    // BCN: a whole number 0..680; PCN: a Single within 0..1.99209.
    double Value = 0;
    TPreparedKind Kind = TPreparedKind::Firmware;
    double Firmware = 0;
    // Before the limit (equal to Value unless limited).
    double Unlimited = 0;
    // The trusted points a filled point drew from.
    int FillSources = 0;
};

struct TPreparedTable {
    TPrepareTable Table = TPrepareTable::Bcn;
    TPrepareOptions Options;
    std::array<TPreparedPoint, kRtCount> Points{};
    // Points per kind (TPreparedKind order).
    std::array<int, kPreparedKindCount> Counts{};

    int Count(TPreparedKind Kind) const { return Counts[static_cast<size_t>(Kind)]; }
};

// The one preparation the export, the command line and the grid preview share.
TPreparedTable PrepareTable(const TPrepareInput& Input, const TPrepareOptions& Options);

#pragma once

#include "UGridGeometry.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "URtTrust.h"
#include "USampleStore.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// The locked points, by point number: they keep their learning and take no new samples.
using TRtLocks = std::bitset<kRtCount>;

class TObjRtList;

// Where a point's kept samples were taken around its node, per quarter of the four cells
// that meet there: how many, and the sums of their distances from the node in speed and in
// throttle (in cells, 0..1) and of the products of both. Enough to say exactly what the
// firmware, read as the ECU reads it, averages to over those samples.
struct TRtPlace {
    std::array<double, 4> Count{};
    std::array<double, 4> Rpm{};
    std::array<double, 4> Dros{};
    std::array<double, 4> Both{};
};

// The list a point belongs to. It stays with the place, not with the value: a copy of a point
// belongs to no list until it is assigned into one.
class TRtOwner {
public:
    TRtOwner() = default;
    TRtOwner(const TRtOwner&) {}
    TRtOwner& operator=(const TRtOwner&) { return *this; }
    const TObjRtList* List = nullptr;
};

// One operating point: the samples it keeps and what it learns from them, beside the
// firmware's own BCN and PCN at that grid position.
class TObjRt {
public:
    // The kept samples, packed (what learning reads of them is in the arrays below).
    TSampleStore LogList;
    uint32_t HitCount = 0;
    uint16_t CtpBcn = 0;
    float CtpPcn = 0;
    std::vector<uint16_t> ArrayBCN;
    std::vector<float> ArrayKoef;
    uint8_t RtNum = 0;
    uint8_t RtDros = 0;
    uint16_t RtRpm = 0;
    // Samples that reached the point on the live road and why it refused them; counted there
    // (TTunerState::ProcessLogItem), not here, and saved with the session.
    TRtCounts Counts;
    // The spread of the kept samples, following every AddLogItem.
    TRtSpread Spread;
    // Where they were taken; the neighbouring grid nodes that says it against (the node's
    // own where there is none).
    TRtPlace Place;
    uint16_t RpmBelow = 0, RpmAbove = 0;
    uint8_t DrosBelow = 0, DrosAbove = 0;
    TRtOwner Owner;

    // Keeps the sample only when its AdditIsSave is set.
    void AddLogItem(const TObjLogItem& LogItem);
    // What a kept sample adds to the learned values and their spread, without the sample
    // itself (a derived list: node fit).
    void AddLearning(uint16_t Bcn, float Koef, uint32_t Time);
    // The point as it is without its samples' records.
    TObjRt WithoutRecords() const;
    // Forgets the learning, the counts included.
    void Clear();

    uint32_t GetHitCount() const { return HitCount; }
    uint16_t GetBcnProg() const { return CtpBcn; }
    float GetPcnProg() const { return CtpPcn; }
    float GetKoefLog() const;
    uint16_t GetBcnLog() const;
    float GetPcnLog() const;
    // The standard errors with the session's drift between visits (TObjRtList::Drift).
    TRtDrift SessionDrift() const;
    double SeBcn() const { return Spread.SeBcn(SessionDrift()); }
    double RelSeBcn() const { return Spread.RelSeBcn(SessionDrift()); }
    double SeKoef() const { return Spread.SeKoef(SessionDrift()); }
    // How far the kept samples' places alone move the learned BCN from the node's, relative:
    // the firmware's BCN averaged over them as the ECU interpolates it, over its node value.
    // 0 for a point outside a list or with no firmware value.
    double PositionShift() const;
    // That movement is larger than the standard error: the learned BCN says more about where
    // the samples were taken than about the node.
    bool PositionBiased() const;
    // One rule for the tiers everywhere (the grid, hints, CSV, JSON, the prepared export):
    // too few samples, too large a standard error, or a BCN biased by its samples' places is
    // not trusted.
    TRtTier GetTier(int32_t MinHit) const;
    // The PCN's tier: the same without the places, since each coefficient corrects the
    // firmware where its sample was taken.
    TRtTier GetPcnTier(int32_t MinHit) const { return RtTier(Spread, MinHit, SessionDrift()); }
};

// The 256 points, indexed by point number (RtNumOf).
class TObjRtList {
public:
    std::array<TObjRt, kRtCount> Items;
    // The learned BCN is the mean of its samples wherever in the cell they were taken, so the
    // tiers check the places (TObjRt::PositionBiased); a list whose values were carried to
    // their nodes already (node fit) does not.
    bool PositionRule = true;

    explicit TObjRtList(const TObjCtpProgram& ImportedCtpProgramm);
    TObjRtList(const TObjRtList& Other);
    TObjRtList& operator=(const TObjRtList& Other) = default;

    // The session's drift between visits, from all its points.
    TRtDrift Drift() const;

    // Points whose grid values change are emptied; every point takes the new firmware values.
    void ImportCtpProgram(const TObjCtpProgram& ImportedCtpProgramm);
    // Offers each sample to the point of its AdditRtNum; only samples with AdditIsSave stay.
    // The points' samples are packed whole afterwards.
    void ImportLogList(const TObjLogList& ImportedLogList, bool CheckIsStudy);
    TObjRt& GetByNum(uint8_t RtNum) { return Items[RtNum]; }
    const TObjRt& GetByNum(uint8_t RtNum) const { return Items[RtNum]; }
    void Clear();

private:
    void SetProgramValues(const TObjCtpProgram& program);
    void Adopt();
};

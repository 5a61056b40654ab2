#pragma once

#include "UGridGeometry.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "URtTrust.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// The locked points, by point number: they keep their learning and take no new samples.
using TRtLocks = std::bitset<kRtCount>;

// One operating point: the samples it keeps and what it learns from them, beside the
// firmware's own BCN and PCN at that grid position.
class TObjRt {
public:
    TObjLogList LogList;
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

    // Keeps the sample only when its AdditIsSave is set.
    void AddLogItem(const TObjLogItem& LogItem);
    // Forgets the learning, the counts included.
    void Clear();

    uint32_t GetHitCount() const { return HitCount; }
    uint16_t GetBcnProg() const { return CtpBcn; }
    float GetPcnProg() const { return CtpPcn; }
    float GetKoefLog() const;
    uint16_t GetBcnLog() const;
    float GetPcnLog() const;
    TRtTier GetTier(int32_t MinHit) const { return RtTier(Spread, MinHit); }
};

// The 256 points, indexed by point number (RtNumOf).
class TObjRtList {
public:
    std::array<TObjRt, kRtCount> Items;

    explicit TObjRtList(const TObjCtpProgram& ImportedCtpProgramm);

    // Points whose grid values change are emptied; every point takes the new firmware values.
    void ImportCtpProgram(const TObjCtpProgram& ImportedCtpProgramm);
    // Offers each sample to the point of its AdditRtNum; only samples with AdditIsSave stay.
    void ImportLogList(const TObjLogList& ImportedLogList, bool CheckIsStudy);
    TObjRt& GetByNum(uint8_t RtNum) { return Items[RtNum]; }
    const TObjRt& GetByNum(uint8_t RtNum) const { return Items[RtNum]; }
    void Clear();

private:
    void SetProgramValues(const TObjCtpProgram& program);
};

#pragma once

#include "UObjLogItem.h"

#include <vector>

// Holds live samples until what belongs to them from elsewhere has arrived (a wideband
// reading, some 0.1-0.2 s behind the ECU), then lets them on in their order: the learning
// state carried from sample to sample sees them as the ECU sent them.
class ISampleGate {
public:
    virtual ~ISampleGate() = default;
    // A new sample; the samples ready now, oldest first, are appended to Ready.
    virtual void Take(const TObjLogItem& Item, std::vector<TObjLogItem>& Ready) = 0;
    // Every sample still held (the link stopped), oldest first.
    virtual void Drain(std::vector<TObjLogItem>& Ready) = 0;
};

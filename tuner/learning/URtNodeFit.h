#pragma once

#include "UObjRt.h"
#include "UTablePrepare.h"

// Node fit, a learning option beyond the documented mean (off by default): each kept sample's
// air filling is carried to its point's node by the firmware's own shape, that is, times the
// firmware's BCN at the node over the firmware read at the sample's speed and throttle as the
// ECU reads it (bilinearly). A mean of samples taken on one side of a node of a curved filling
// then lands on the node's value rather than on the samples' place. The PCN needs no carrying:
// each coefficient corrects the firmware where its sample was taken, and carrying that product
// by the firmware's PCN shape gives back the firmware's node value times the coefficient,
// which is the documented PCN.

// The firmware's BCN read at a sample's place, over its value at the point's node; 1 where the
// point has no firmware value.
double FirmwareBcnShape(const TObjRtList& Points, const TObjRt& Point, const TObjLogItem& Sample);

// A copy of the points whose kept samples' BCN are carried to their nodes (their counts, locks
// and firmware values as they were). Locked points keep their samples as they are. The copy's
// tiers need no place check (PositionRule off).
TObjRtList NodeFitted(const TObjRtList& Points, const TRtLocks& Locks = {});

// The one preparation of a learned table that the export, the command line and the grid's
// preview share: node fit first when the options ask for it, then the steps.
TPreparedTable PrepareLearnedTable(const TObjRtList& Points, TPrepareTable Table,
                                   const TPrepareOptions& Options, int32_t MinHit,
                                   const TRtLocks& Locks = {});

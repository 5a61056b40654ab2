#pragma once

#include "EcuPtyServer.h"

// The simulated ECU of the tuner's demo mode: warm, on the road drive, the model advanced a
// fifth of a second per live-data answer so that what is learned does not depend on the
// machine's speed.
inline TEcuSimOptions DemoEcuOptions() {
    TEcuSimOptions o;
    o.Model.Warm = true;
    o.Model.Drive = TEcuDrive::Road;
    o.TickMs = 200;
    return o;
}

#pragma once

#include "EcuPtyServer.h"

// The simulated ECU of the tuner's demo mode: warm, on the road drive, the model advanced by a
// fixed time per live-data answer so that what is learned does not depend on the machine's
// speed. 0.55 s per answer (a real link gives about 0.2 s): the oxygen sensor switches about
// once a second, so a point passes the learning conditions only every second or so; at this pace
// three minutes of the demo show what about thirteen minutes of a real drive teach.
inline TEcuSimOptions DemoEcuOptions() {
    TEcuSimOptions o;
    o.Model.Warm = true;
    o.Model.Drive = TEcuDrive::Road;
    o.TickMs = 550;
    return o;
}

#pragma once

#include "EcuPtyServer.h"

// The simulated ECU of the tuner's demo mode: warm, on the road drive held near the nodes with
// a person's scatter, the model advanced by a fixed time per live-data answer so that what is
// learned does not depend on the machine's speed. 0.55 s per answer (a real link gives about
// 0.2 s): the oxygen sensor switches about once a second, so a point passes the learning
// conditions only every second or so; at this pace three minutes of the demo show what about
// thirteen minutes of a real drive teach. The seed chooses the drive's scatter and noise: each
// start of the demo takes a new one, so a continued session is not fed copies of its samples.
inline TEcuSimOptions DemoEcuOptions(uint32_t Seed = 1) {
    TEcuSimOptions o;
    o.Model.Warm = true;
    o.Model.Drive = TEcuDrive::NearNode;
    o.TickMs = 550;
    o.Seed = o.Model.Seed = o.Behaviour.Seed = Seed;
    return o;
}

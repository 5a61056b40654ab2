#pragma once

#include "IComPort.h"

#include <QString>
#include <cstdint>

// Questions to the serial driver that the portable port class does not ask, on the port's
// native handle. Where the platform has no such question, the answers say so.

// The output speed the driver reports for the line; 0 when it cannot tell.
int32_t DriverLineSpeed(intptr_t Handle);

// Turns on the driver's low-latency mode (on Linux the serial flag that makes USB chips pass
// on each received byte at once). Reason gets the system's words when it is refused.
IComPort::TLowLatency DriverLowLatency(intptr_t Handle, QString* Reason);

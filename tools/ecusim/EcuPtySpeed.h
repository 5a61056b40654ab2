#pragma once

#include <cstdint>

// The line speed the other side of a pseudo-terminal has set, read from its master; 0 when
// it cannot be read.
int32_t PtyLineSpeed(int MasterFd);

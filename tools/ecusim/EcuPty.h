#pragma once

#include <string>

// A pseudo-terminal in raw mode, non-blocking on the master side: the simulated devices'
// serial port. The slave stays open here so that the master never sees a hang-up between the
// tuner's opens. False with the reason (and nothing left open) when it cannot be made.
bool OpenRawPty(int& Master, int& Slave, std::string& Path, std::string* Error);

#pragma once

#include "UGridGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// What a firmware image of the simulated ECU holds: the speed step (30 or 40), the two grid
// axes and the BCN and PCN tables as stored bytes, element = throttle index * 16 + RPM index.
struct TEcuFirmwareTables {
    int StepRpm = 30;
    std::array<int32_t, kGridSize> Rpm{};
    std::array<int32_t, kGridSize> Dros{};
    std::array<uint8_t, kRtCount> BcnBytes{};
    std::array<uint8_t, kRtCount> PcnBytes{};
};

// A 64 KiB image that the tuner's firmware model reads back to exactly these tables: the
// signature with the speed step, quantisation tables whose grid nodes are the axis values, and
// the two tables. False when an axis cannot be written: a speed that is no multiple of the step
// or beyond 255 steps, a throttle beyond 100, or an axis that is not increasing.
bool BuildFirmwareImage(const TEcuFirmwareTables& Tables, std::vector<uint8_t>& Image);

#pragma once

#include "UWidebandReading.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// The controllers' side of the protocols: what the simulated controller sends, and the tests'
// and fuzzers' inputs.

// One data packet of the Innovate chain with a lambda channel carrying Reading (its state and
// the value the state carries), the controller's AFR multiplier in tenths, and AuxChannels
// auxiliary words after it.
std::vector<uint8_t> EncodeInnovatePacket(const TWidebandReading& Reading, int AfrTenths = 147,
                                          int AuxChannels = 0);
// A raw packet of the given channel words (the header added), for status words a reading
// cannot carry.
std::vector<uint8_t> EncodeInnovateWords(const std::vector<uint16_t>& Words, bool Data = true);
// The two words of a lambda channel with function code Function (0-7) and value Value.
std::vector<uint16_t> InnovateLambdaWords(int Function, int Value, int AfrTenths = 147);

// One line of a text controller, "\r\n" ended: "AFR 14.70" (or "L=1.000" with AsLambda),
// "WARMUP 40%", "ERR 3".
QByteArray EncodeWidebandTextLine(const TWidebandReading& Reading, bool AsLambda = false);

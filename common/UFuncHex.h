#pragma once

#include <QString>
#include <cstdint>
#include <vector>

using THexToArray = std::vector<uint8_t>;

// Hex digits weighted from the left; any non-hex character makes the whole value 0.
int32_t HexToInt(const QString& text);
// Blanks, CR and LF are dropped; every pair of characters becomes one byte.
THexToArray HexToArray(const QString& text);
// Two upper-case hex digits.
QString ByteToHex(int value);

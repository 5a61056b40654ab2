#pragma once

#include "ULogColumns.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// The fields of the tuner's own log lines read straight from the file's bytes: the field is
// found and converted in one pass, and only a text outside the common forms (a sign other than
// minus, hexadecimal, an exponent, many digits) goes the full way through ImportField. The
// values are those ImportField gives, to the bit.

// What one header position fills, looked up once per log instead of once per field.
struct TLogFieldSlot {
    int Column = -1; // -1: a caption that is no column
    TLogKind Kind = TLogKind::Boolean;
    // Where the field lies in the sample and its width in bytes: stored without a dispatch on
    // its type.
    uint16_t Offset = 0;
    uint8_t Width = 0;
};

std::vector<TLogFieldSlot> LogFieldSlots(const TLogCaptionIndex& Columns);

// The bytes that end a field: the separator and the line ends.
using TLogFieldStops = std::array<bool, 256>;
TLogFieldStops LogFieldStops(char Separator);

namespace LogFieldReadDetail {
inline bool Stops(const TLogFieldStops& stops, char c) {
    return stops[static_cast<uint8_t>(c)];
}

inline const char* FieldEnd(const char* p, const char* end, const TLogFieldStops& stops) {
    while (p < end && !Stops(stops, *p))
        ++p;
    return p;
}

// The run of digits from p, added to m; where it ends.
inline const char* TakeDigits(const char* p, const char* end, uint64_t& m) {
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned>(static_cast<uint8_t>(*p)) - '0';
        if (d >= 10) break;
        m = m * 10 + d;
    }
    return p;
}

template <typename T> void Store(TObjLogItem& item, const TLogFieldSlot& slot, T value) {
    static_assert(std::is_trivially_copyable_v<TObjLogItem>);
    std::memcpy(reinterpret_cast<char*>(&item) + slot.Offset, &value, sizeof value);
}

// Cut to the field's width, two's complement, as ImportField does (little-endian: the low
// bytes come first).
inline void StoreInteger(TObjLogItem& item, const TLogFieldSlot& slot, uint32_t bits) {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(reinterpret_cast<char*>(&item) + slot.Offset, &bits, slot.Width);
}
} // namespace LogFieldReadDetail

// Reads the field that begins at p into the item. Returns where the field ends (at a stop byte
// or at end); Taken: the field was a value of its column. A slot without a column is never
// taken. Values false: the field is only judged, as it would be taken, and the item is left as
// it is (for counting, where a number's value is not needed).
template <bool Values = true>
[[gnu::always_inline]] inline const char* ReadLogField(TObjLogItem& item, const TLogFieldSlot& slot,
                                                       const char* p, const char* end,
                                                       const TLogFieldStops& stops, bool& Taken) {
    using namespace LogFieldReadDetail;
    const char* const field = p;
    if (slot.Kind == TLogKind::Boolean || slot.Column < 0) {
        p = FieldEnd(p, end, stops);
        Taken = slot.Column >= 0;
        if (Values && Taken) Store<bool>(item, slot, p - field == 1 && *field == '1');
        return p;
    }
    const bool minus = p < end && *p == '-';
    p += minus;
    uint64_t m = 0;
    // Digits, then for a Single a decimal point and more digits; the counts come from where
    // each run of digits ends.
    const char* const whole = p;
    p = TakeDigits(p, end, m);
    int digits = static_cast<int>(p - whole);
    int fraction = 0;
    if (slot.Kind == TLogKind::Single && p < end && (*p == '.' || *p == ',') && !Stops(stops, *p)) {
        const char* const parts = ++p;
        p = TakeDigits(p, end, m);
        fraction = static_cast<int>(p - parts);
        digits += fraction;
    }
    const bool single = slot.Kind == TLogKind::Single;
    const bool common = digits > 0 && (p == end || Stops(stops, *p));
    if (single && common && digits <= 15) {
        // An exact integer over an exact power of ten: correctly rounded, as the full parse.
        // Under 10^15: always a finite float, so the field is taken whatever its value.
        if constexpr (Values) {
            const double d = static_cast<double>(m) / kLogPow10[fraction];
            Store<float>(item, slot, static_cast<float>(minus ? -d : d));
        }
        Taken = true;
        return p;
    }
    if (!single && common && digits <= 9) {
        const auto bits = static_cast<uint32_t>(m);
        if constexpr (Values) StoreInteger(item, slot, minus ? 0u - bits : bits);
        Taken = true;
        return p;
    }
    p = FieldEnd(p, end, stops);
    Taken = ImportField(item, slot.Column, field, p);
    return p;
}

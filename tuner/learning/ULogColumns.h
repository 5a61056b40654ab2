#pragma once

#include "UObjLogItem.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

// The 49 log columns: one table of caption, field, kind and mandatory flag. The writer and the
// reader of logs and sessions, and the settings window's column list, all read this table.

enum class TLogKind { Boolean, Byte, Word, SmallInt, Cardinal, Single };

using TLogField =
    std::variant<bool TObjLogItem::*, uint8_t TObjLogItem::*, uint16_t TObjLogItem::*,
                 int16_t TObjLogItem::*, uint32_t TObjLogItem::*, float TObjLogItem::*>;

struct TLogColumn {
    const char* Caption; // UTF-8
    TLogKind Kind;
    TLogField Field;
    int Decimals; // Single columns: 1 or 3
    bool Mandatory;
};

constexpr int kLogColumnCount = 49;

const std::array<TLogColumn, kLogColumnCount>& LogColumns();
const QString& LogColumnCaption(int column);
// The nine mandatory columns in index order: what a session log holds and must hold.
const std::vector<int>& SessionLogColumns();
// The columns whose ExportedValues switch is on, in index order.
std::vector<int> GeneralLogColumns(const std::array<bool, kLogColumnCount>& exported);

// How a line is joined: the session log and "EcuEdit" use commas and decimal points,
// "ICD, Brelkor" uses tabs and the regional decimal separator.
enum class TLogLayout { Session, Icd, EcuEdit };
// Format 1 is "ICD, Brelkor"; 2 and every other value "EcuEdit".
TLogLayout GeneralLogLayout(int format);
QChar LogFieldSeparator(TLogLayout layout);
// The decimal separator that value texts use in this layout.
QChar LogDecimalSeparator(TLogLayout layout);

// The value text of one column: "1"/"0", a decimal integer, or a Single rounded to its decimals
// in the general form with the given decimal separator.
QString LogValueText(const TObjLogItem& item, int column, QChar decimalSeparator);

QString LogHeaderLine(TLogLayout layout, const std::vector<int>& columns);
QString LogDataLine(const TObjLogItem& item, TLogLayout layout, const std::vector<int>& columns);
// The data line in Windows-1251 bytes without a line end: the fast form for writers.
void AppendLogDataLine(QByteArray& out, const TObjLogItem& item, TLogLayout layout,
                       const std::vector<int>& columns);

// One entry per caption of a header: its column index, or -1 for a caption that is no column.
using TLogCaptionIndex = std::vector<int>;

// Exact comparison, letter case included.
TLogCaptionIndex ImportCaption(const QStringList& CaptValues);
// Fills the item from the fields of one line; returns the number of fields taken.
int ImportLine(TObjLogItem& item, const QStringList& LineValues,
               const TLogCaptionIndex& LogCaptionTable);
bool ParseLogInteger(const char* begin, const char* end, int32_t& value);
bool ParseLogSingle(const char* begin, const char* end, float& value);

// Where each column's value lands in the item: its kind and the member's byte offset, worked
// out from the table above when the program starts. A reader sets a field per value, tens of
// millions of them in a long log, and this spares each one the walk through the member
// pointer's variant.
struct TLogMemberSlot {
    TLogKind Kind;
    uint32_t Offset;
    uint8_t Width; // bytes
};
extern const std::array<TLogMemberSlot, kLogColumnCount> kLogMemberSlots;

// The quick forms of the two parsers for the values a log mostly holds, with the same results:
// up to nine plain decimal digits; a Single of at most 15 digits with an optional minus and
// separator and no exponent, an exact integer over an exact power of ten (correctly rounded,
// as a full conversion gives it). Anything else goes to the full parser.
inline bool QuickLogInteger(const char* begin, const char* end, int32_t& value) {
    if (end - begin < 1 || end - begin > 9) return ParseLogInteger(begin, end, value);
    uint32_t m = 0;
    for (const char* p = begin; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d > 9) return ParseLogInteger(begin, end, value);
        m = m * 10 + d;
    }
    value = static_cast<int32_t>(m);
    return true;
}

inline constexpr double kLogPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

inline bool QuickLogSingle(const char* begin, const char* end, float& value) {
    const char* p = begin;
    const bool minus = p < end && *p == '-';
    p += minus;
    if (end - p > 16) return ParseLogSingle(begin, end, value);
    uint64_t m = 0;
    int digits = 0;
    int fraction = 0;
    bool separator = false;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d <= 9) {
            m = m * 10 + d;
            ++digits;
            fraction += separator;
        } else if ((*p == '.' || *p == ',') && !separator) {
            separator = true;
        } else {
            return ParseLogSingle(begin, end, value);
        }
    }
    if (digits == 0 || digits > 15) return ParseLogSingle(begin, end, value);
    const double v = static_cast<double>(m) / kLogPow10[fraction];
    value = static_cast<float>(minus ? -v : v);
    return true;
}

// One field given as bytes: true when taken. Booleans are always taken ("1" is true);
// numbers only when the text is one (integers in the signed 32-bit range, decimal or "$"/"0x"
// hexadecimal, cut to the field's width; Singles with a point or a comma and an optional
// exponent). Inline: readers call it for every field of every line.
inline bool ImportField(TObjLogItem& item, int column, const char* begin, const char* end) {
    if (static_cast<unsigned>(column) >= static_cast<unsigned>(kLogColumnCount)) return false;
    const TLogMemberSlot slot = kLogMemberSlots[static_cast<size_t>(column)];
    char* at = reinterpret_cast<char*>(&item) + slot.Offset;
    auto put = [at](auto v) { std::memcpy(at, &v, sizeof v); };
    if (slot.Kind == TLogKind::Boolean) {
        put(end - begin == 1 && *begin == '1');
        return true;
    }
    if (slot.Kind == TLogKind::Single) {
        float v;
        if (!QuickLogSingle(begin, end, v)) return false;
        put(v);
        return true;
    }
    int32_t v;
    if (!QuickLogInteger(begin, end, v)) return false;
    // Cut to the field's width, two's complement (little-endian: the low bytes come first).
    static_assert(std::endian::native == std::endian::little);
    const auto bits = static_cast<uint32_t>(v);
    std::memcpy(at, &bits, slot.Width);
    return true;
}

/*
 * Builds the two tables that ReadLogField consults for each field, so parsing needs no column
 * search there.
 */
#include "ULogFieldRead.h"

std::vector<TLogFieldSlot> LogFieldSlots(const TLogCaptionIndex& Columns) {
    std::vector<TLogFieldSlot> filled(Columns.size());
    for (size_t i = 0; i < Columns.size(); ++i) {
        const int c = Columns[i];
        // A skipped position keeps Column -1, so ReadLogField never reports its field as taken.
        if (c < 0 || c >= kLogColumnCount) continue;
        const TLogMemberSlot& member = kLogMemberSlots[static_cast<size_t>(c)];
        filled[i] = {c, member.Kind, static_cast<uint16_t>(member.Offset), member.Width};
    }
    return filled;
}

TLogFieldStops LogFieldStops(char Separator) {
    TLogFieldStops stops{};
    stops['\r'] = stops['\n'] = stops[static_cast<uint8_t>(Separator)] = true;
    return stops;
}

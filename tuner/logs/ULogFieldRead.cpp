#include "ULogFieldRead.h"

std::vector<TLogFieldSlot> LogFieldSlots(const TLogCaptionIndex& Columns) {
    std::vector<TLogFieldSlot> filled(Columns.size());
    const TObjLogItem sample;
    for (size_t i = 0; i < Columns.size(); ++i) {
        const int c = Columns[i];
        if (c < 0 || c >= kLogColumnCount) continue;
        const TLogColumn& column = LogColumns()[static_cast<size_t>(c)];
        std::visit(
            [&](auto member) {
                const auto at = reinterpret_cast<const char*>(&(sample.*member)) -
                                reinterpret_cast<const char*>(&sample);
                filled[i] = {c, column.Kind, static_cast<uint16_t>(at),
                             static_cast<uint8_t>(sizeof(sample.*member))};
            },
            column.Field);
    }
    return filled;
}

TLogFieldStops LogFieldStops(char Separator) {
    TLogFieldStops stops{};
    stops['\r'] = stops['\n'] = stops[static_cast<uint8_t>(Separator)] = true;
    return stops;
}

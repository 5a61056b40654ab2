#include "UGridHelpers.h"

#include <algorithm>

std::vector<int> FitColumnWidths(const std::vector<int>& Documented, const std::vector<int>& Needed,
                                 int Available) {
    std::vector<int> widths(Documented.size(), 0);
    auto needed = [&](size_t c) { return c < Needed.size() ? Needed[c] : 0; };
    int others = 0;
    for (size_t c = 1; c < Documented.size(); ++c) {
        widths[c] = std::max(Documented[c], needed(c));
        others += widths[c];
    }
    if (!widths.empty())
        widths[0] = std::max(Documented[0], std::min(needed(0), Available - others));
    return widths;
}

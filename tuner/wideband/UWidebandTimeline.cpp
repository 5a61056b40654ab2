/*
 * Keeps readings in a deque sorted by time, an order Add maintains and the binary searches in At
 * and Around depend on. At interpolates a value for one moment; Around uses At to check both
 * window edges and the centre, then averages the stored readings between them. Failures come back
 * as a reading that is not valid, so callers must check its state before using the numbers.
 */
#include "UWidebandTimeline.h"

#include <algorithm>

void TWidebandTimeline::Add(const TWidebandReading& Reading) {
    if (Capacity == 0) return;
    // Equal times are kept; At then finds the first of them.
    if (!Readings.empty() && Reading.TimeMs < Readings.back().TimeMs) return;
    if (Readings.size() >= Capacity) Readings.pop_front();
    Readings.push_back(Reading);
}

TWidebandReading TWidebandTimeline::Latest() const {
    return Readings.empty() ? TWidebandReading() : Readings.back();
}

TWidebandReading TWidebandTimeline::At(int64_t TimeMs, int64_t DelayMs) const {
    const int64_t at = TimeMs + DelayMs;
    TWidebandReading none;
    none.TimeMs = at;
    // The first reading not before the moment, and the one before it.
    const auto after =
        std::lower_bound(Readings.begin(), Readings.end(), at,
                         [](const TWidebandReading& r, int64_t t) { return r.TimeMs < t; });
    if (after == Readings.end()) return none;
    // An exact hit needs no neighbour, so it works on the oldest reading and beside a gap.
    if (after->TimeMs == at) {
        TWidebandReading exact = *after;
        exact.TimeMs = at;
        return exact;
    }
    if (after == Readings.begin()) return none;
    const TWidebandReading& before = *(after - 1);
    if (after->TimeMs - before.TimeMs > MaxGapMs) return none;
    if (!before.IsValid() || !after->IsValid()) {
        // When both neighbours are invalid, the earlier one's state is returned.
        TWidebandReading bad = before.IsValid() ? *after : before;
        bad.TimeMs = at;
        return bad;
    }
    // The divisor is above zero, since before is strictly earlier than at and after strictly
    // later. Readings at 1000 and 1080 asked for 1020 give f = 0.25, so lambda 0.96 and 1.00 yield
    // 0.97.
    const double f = static_cast<double>(at - before.TimeMs) /
                     static_cast<double>(after->TimeMs - before.TimeMs);
    TWidebandReading r = before;
    r.TimeMs = at;
    r.Lambda = before.Lambda + (after->Lambda - before.Lambda) * f;
    r.Afr = before.Afr + (after->Afr - before.Afr) * f;
    return r;
}

TWidebandReading TWidebandTimeline::Around(int64_t TimeMs, int64_t DelayMs,
                                           int64_t WindowMs) const {
    const int64_t from = TimeMs + DelayMs - WindowMs / 2;
    const int64_t to = from + WindowMs;
    // Both edges covered and valid: the window lies within the readings, without a gap there.
    const TWidebandReading first = At(from, 0);
    if (!first.IsValid()) return first;
    const TWidebandReading last = At(to, 0);
    if (!last.IsValid()) return last;
    TWidebandReading r = At(TimeMs, DelayMs);
    if (!r.IsValid()) return r;
    const auto begin =
        std::lower_bound(Readings.begin(), Readings.end(), from,
                         [](const TWidebandReading& x, int64_t t) { return x.TimeMs < t; });
    double lambda = 0, afr = 0;
    int64_t previous = from;
    int n = 0;
    for (auto it = begin; it != Readings.end() && it->TimeMs <= to; ++it) {
        if (!it->IsValid()) return *it;
        // The stretch after the last reading needs no check here, because At(to) has already
        // tested it.
        if (it->TimeMs - previous > MaxGapMs) {
            TWidebandReading gap;
            gap.TimeMs = it->TimeMs;
            return gap;
        }
        previous = it->TimeMs;
        lambda += it->Lambda;
        afr += it->Afr;
        ++n;
    }
    // A window narrower than the reading spacing may hold none; the interpolated centre stands in
    // and avoids dividing by zero.
    if (n == 0) return r;
    r.Lambda = lambda / n;
    r.Afr = afr / n;
    return r;
}

#include "UFuncColor.h"

#include "UFuncOther.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr TColor kWhite = 0xFFFFFF;

int Channel(TColor c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Distinct numbers by exact equality (0 and -0 are one number, every NaN another).
int CountDistinct(std::vector<double> values) {
    std::sort(values.begin(), values.end(), [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    int n = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (i == 0 || values[i] != values[i - 1]) ++n;
    return n;
}

bool GrowTo(TGridTableColor& table, int col, int row, TColor filler) {
    if (col < 0 || row < 0) return false;
    if (table.size() <= static_cast<size_t>(row)) table.resize(static_cast<size_t>(row) + 1);
    TArrayOfColor& line = table[static_cast<size_t>(row)];
    if (line.size() <= static_cast<size_t>(col)) line.resize(static_cast<size_t>(col) + 1, filler);
    return true;
}
} // namespace

TColor GetGradientColor(const TGradientColors& Scale, double X) {
    if (Scale.Values.empty() || Scale.Colors.empty()) return kWhite;
    const double d = std::abs(X - Scale.Sred);
    const size_t n = std::min(Scale.Values.size(), Scale.Colors.size());
    for (size_t i = 0; i < n; ++i)
        if (d < Scale.Values[i]) return Scale.Colors[i];
    return Scale.Colors.back();
}

TArrayOfColor MakeColorRamp(int Count, TColor Start, TColor End, int MinCount) {
    TArrayOfColor out;
    if (Count <= 0) return out;
    const int d = std::max(Count, MinCount) - 1;
    out.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        TColor c = 0;
        for (int shift : {16, 8, 0}) {
            const int from = Channel(Start, shift);
            // A minimum count below 2 would divide by zero: the ramp then stays on Start.
            const double step = d > 0 ? (Channel(End, shift) - from) / static_cast<double>(d) : 0;
            const int v = from + static_cast<int>(std::nearbyint(i * step));
            c |= static_cast<TColor>(v & 0xFF) << shift;
        }
        out.push_back(c);
    }
    return out;
}

TGradientColors MakeGradient(const std::vector<double>& Values, TColor Start, double Centre,
                             double Range, TColor End) {
    TGradientColors g;
    if (Values.empty()) return g;
    const int steps = std::min(CountDistinct(Values) / 2 + 1, 8);
    const double width = Range / steps;
    g.Sred = Centre;
    g.Colors = MakeColorRamp(steps, Start, End, 3);
    g.Values.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i)
        g.Values.push_back((i + 1) * width);
    return g;
}

TGradientColors MakeGradientFromSpread(const std::vector<double>& Values, TColor Start,
                                       TColor End) {
    if (Values.empty()) return {};
    const TMinMaxMean s = ArrayMinMaxMean(Values, static_cast<int>(Values.size()) - 1);
    const double range = std::max(s.Mean - s.Min, s.Max - s.Mean);
    return MakeGradient(Values, Start, s.Mean, range, End);
}

TColor GetCellColor(TGridTableColor& Table, int Col, int Row, TColor Default) {
    if (!GrowTo(Table, Col, Row, Default)) return Default;
    return Table[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

void SetCellColor(TGridTableColor& Table, int Col, int Row, TColor Color) {
    if (!GrowTo(Table, Col, Row, kWindowColor)) return;
    Table[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Color;
}

TColor PaintStoredCellColor(TGridTableColor& Table, int Col, int Row, TColor Default) {
    const TColor c = GetCellColor(Table, Col, Row, Default);
    SetCellColor(Table, Col, Row, c);
    return c;
}

TColor StoredCellColor(const TGridTableColor& Table, int Col, int Row, TColor Default) {
    if (Col < 0 || Row < 0 || static_cast<size_t>(Row) >= Table.size()) return Default;
    const TArrayOfColor& line = Table[static_cast<size_t>(Row)];
    return static_cast<size_t>(Col) < line.size() ? line[static_cast<size_t>(Col)] : Default;
}

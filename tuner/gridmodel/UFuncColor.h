#pragma once

#include <cstdint>
#include <vector>

// Colour scales and the per-cell colour memory of a string grid. Colours are 0xRRGGBB; this
// layer has no Gui, the windows turn them into their own colour type.
using TColor = uint32_t;
using TArrayOfColor = std::vector<TColor>;

// The system window colour: the background of a cell that has no colour of its own.
inline constexpr TColor kWindowColor = 0xFFFFFF;

// A stepped scale around a centre: band i covers distances from Sred below Values[i] and has
// colour Colors[i]; beyond the last band the last colour applies.
struct TGradientColors {
    double Sred = 0;
    std::vector<double> Values;
    TArrayOfColor Colors;
};

// The background colour of each grid cell, indexed [row][column]; grows on demand.
using TGridTableColor = std::vector<TArrayOfColor>;

// White for an empty scale; otherwise the colour of the first band whose limit exceeds
// |X - Sred|, or the last colour.
TColor GetGradientColor(const TGradientColors& Scale, double X);

// Count colours from Start towards End in max(Count, MinCount) - 1 equal steps per channel, so
// with MinCount 3 one colour is Start and two end halfway.
TArrayOfColor MakeColorRamp(int Count, TColor Start, TColor End, int MinCount);

// trunc(distinct values / 2) + 1 bands (at most 8) of equal width over Range around Centre.
// No values: the empty scale.
TGradientColors MakeGradient(const std::vector<double>& Values, TColor Start, double Centre,
                             double Range, TColor End);

// MakeGradient around the mean, wide enough to reach the smallest value and the largest (which
// counts as at least 0).
TGradientColors MakeGradientFromSpread(const std::vector<double>& Values, TColor Start, TColor End);

// The stored colour of a cell; the table first grows to hold it, new entries taking Default.
// Negative indexes store nothing and give Default.
TColor GetCellColor(TGridTableColor& Table, int Col, int Row, TColor Default);
// Stores the colour, growing the table with the window colour. Painting is the window's job.
void SetCellColor(TGridTableColor& Table, int Col, int Row, TColor Color);
// GetCellColor then SetCellColor of the same cell: the colour the window paints.
TColor PaintStoredCellColor(TGridTableColor& Table, int Col, int Row, TColor Default);
// The stored colour without growing the table, or Default.
TColor StoredCellColor(const TGridTableColor& Table, int Col, int Row, TColor Default);

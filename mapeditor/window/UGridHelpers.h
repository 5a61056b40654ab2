#pragma once

#include <vector>

// Column widths of the map editor's grid. Every column keeps its documented width unless its
// header or a cell needs more (Needed). The first column (the names) grows only as far as its
// names need and the room left of Available allows; a longer name ends in "…".
std::vector<int> FitColumnWidths(const std::vector<int>& Documented, const std::vector<int>& Needed,
                                 int Available);

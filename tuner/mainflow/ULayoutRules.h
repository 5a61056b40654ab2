#pragma once

#include <array>

// The main window's size rules, without widgets.

// Widths (or heights) of Count grid cells filling Extent pixels: every cell the same, the
// first one taking the remainder, so the grid needs no scroll bars.
struct TCellSizes {
    int First = 0;
    int Other = 0;
};
TCellSizes GridCellSizes(int Extent, int Count);

// The bottom row of the page for a window width: the "Текущая точка" group, the group
// "Отображение" and the left edges of its ten buttons.
struct TBottomLayout {
    bool Changed = false;             // 929 and 930 leave everything as it was
    bool CurrentPointVisible = false; // kept as it was when CurrentPointKept
    bool CurrentPointKept = false;
    bool Wide = false; // the six small view buttons shown
    int ViewGroupWidth = 0;
    int ViewGroupLeft = 0;
    // Left edges: "РТ", "Коэф.", "ПЦН", the PCN column, "БЦН", the BCN column.
    std::array<int, 6> ButtonLeft{};
};
TBottomLayout BottomLayout(int WindowWidth, int ParentWidth, int ButtonWidth);

#include <QList>
#include <QRect>

// Where the main window opens: at its stored place when that lies on one of the screens (most
// of its title bar visible), else centred on the first screen's work area. Sizes are clamped
// to the minimum and the screen.
QRect PlaceWindow(const QRect& Stored, const QList<QRect>& ScreenWorkAreas, const QSize& Minimum);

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

// The width the layout rules compare: the window's outer width, its client width plus the
// frame. The rules were made for a sizeable frame of 16 pixels; a platform that reports none, or
// a thinner one (a thin window manager border, the offscreen platform's 4), counts as 16, so the
// default window lays out as designed everywhere.
int OuterWindowWidth(int ClientWidth, int FrameWidth);

// The bottom row of the page for a window width: the "Текущая точка" group, the group
// "Отображение" and the left edges of its ten buttons.
struct TBottomLayout {
    bool Changed = false;            // 929 and 930 change no layout state
    bool CurrentPointVisible = true; // kept as it was when CurrentPointKept
    bool CurrentPointKept = false;
    bool Wide = false; // the six small view buttons shown
    int ViewGroupWidth = 284;
    int ViewGroupLeft = 0;
    // Left edges: "РТ", "Коэф.", "ПЦН", the PCN column, "БЦН", the BCN column.
    std::array<int, 6> ButtonLeft{};
};
// Previous is the layout in force (the design state, narrow with "Текущая точка" shown, before
// the first one): at widths 929 and 930 its state and widths stay, but the group still follows
// the right edge, so nothing overlaps or floats after a resize.
TBottomLayout BottomLayout(int WindowWidth, int ParentWidth, int ButtonWidth,
                           const TBottomLayout& Previous = TBottomLayout{});

// The grid's 17 rows stay readable at this height: a row of 14 pixels holds a number drawn 8
// pixels high.
constexpr int kReadableGridHeight = 17 * 14 + 3;
// How tall the live chart may be, docked below the page: the height the grid can give up and
// keep its text at the designed size (the grid's height in the designed window, never less than
// readable). Zero when that is less than the chart needs; the chart then floats.
int ChartDockRoom(int GridHeightWithoutChart, int ChartMinHeight, int DesignedGridHeight = 0);

#include <QList>
#include <QRect>

// Where the main window opens: at its stored place when that lies on one of the screens (most
// of its title bar visible), else centred on the first screen's work area. Sizes are clamped
// to the minimum and the screen.
QRect PlaceWindow(const QRect& Stored, const QList<QRect>& ScreenWorkAreas, const QSize& Minimum);

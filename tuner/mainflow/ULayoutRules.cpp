#include "ULayoutRules.h"

#include <algorithm>
#include <cmath>

TCellSizes GridCellSizes(int Extent, int Count) {
    if (Count <= 0) return {};
    const int a = Extent - Count - 3; // the lines between cells and the frame
    TCellSizes s;
    s.Other = a / Count;
    s.First = a - s.Other * Count + s.Other;
    if (s.Other < 0) s = {};
    return s;
}

int OuterWindowWidth(int ClientWidth, int FrameWidth) {
    return ClientWidth + std::max(FrameWidth - ClientWidth, 16);
}

TBottomLayout BottomLayout(int WindowWidth, int ParentWidth, int ButtonWidth,
                           const TBottomLayout& Previous) {
    TBottomLayout l;
    const int w = WindowWidth;
    if (w == 929 || w == 930) {
        l = Previous;
        l.Changed = false;
        l.CurrentPointKept = true;
        // Never laid out yet: the design state's buttons are the narrow layout's.
        if (l.ButtonLeft == std::array<int, 6>{})
            l.ButtonLeft = BottomLayout(928, ParentWidth, ButtonWidth).ButtonLeft;
        l.ViewGroupLeft = ParentWidth - l.ViewGroupWidth - 172;
        return l;
    }
    l.Changed = true;
    auto edge = [ButtonWidth](double h, int n) {
        return static_cast<int>(std::nearbyint(n * h)) - ButtonWidth;
    };
    if (w > 930) {
        l.Wide = true;
        l.CurrentPointVisible = true;
        l.ViewGroupWidth = 414;
        const double h = std::nearbyint((414 - 5) / 6.0);
        l.ButtonLeft = {edge(h, 1), edge(h, 2), edge(h, 3), edge(h, 4), edge(h, 5), edge(h, 6)};
    } else {
        l.Wide = false;
        if (w < 799)
            l.CurrentPointVisible = false;
        else if (w > 800)
            l.CurrentPointVisible = true;
        else
            l.CurrentPointKept = true;
        l.ViewGroupWidth = 284;
        const double h = std::nearbyint((284 - 5) / 4.0);
        // The small buttons are hidden; their edges follow their large buttons.
        l.ButtonLeft = {edge(h, 1), edge(h, 2), edge(h, 3), edge(h, 3), edge(h, 4), edge(h, 4)};
    }
    l.ViewGroupLeft = ParentWidth - l.ViewGroupWidth - 172;
    return l;
}

int ChartDockRoom(int GridHeightWithoutChart, int ChartMinHeight, int DesignedGridHeight) {
    const int spare = GridHeightWithoutChart - std::max(kReadableGridHeight, DesignedGridHeight);
    return spare >= ChartMinHeight ? spare : 0;
}

QRect PlaceWindow(const QRect& Stored, const QList<QRect>& ScreenWorkAreas, const QSize& Minimum) {
    const QRect primary = ScreenWorkAreas.isEmpty() ? QRect(0, 0, 1024, 768) : ScreenWorkAreas[0];
    QSize size = Stored.size();
    if (size.width() < Minimum.width() || size.height() < Minimum.height())
        size = size.expandedTo(Minimum);
    // The title bar strip: enough of it on a screen lets the user grab and move the window.
    const QRect title(Stored.left(), Stored.top(), size.width(), 30);
    for (const QRect& screen : ScreenWorkAreas) {
        const QRect seen = screen.intersected(title);
        if (seen.width() >= std::min(100, size.width()) && seen.height() >= 20 &&
            Stored.left() > -10000 && Stored.top() > -10000)
            return QRect(Stored.topLeft(), size.boundedTo(screen.size()));
    }
    size = size.boundedTo(primary.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(primary.center());
    return placed;
}

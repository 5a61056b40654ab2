#pragma once

#include "ULiveTrace.h"

#include <QDockWidget>
#include <QTimer>
#include <array>

class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// A dockable panel with the last minute of engine speed, throttle, correction coefficient and
// oxygen sensor voltage, kept samples marked. It redraws from the trace once a second while
// shown, so a live sample costs only its append to the trace.
class TChartDock : public QDockWidget {
    Q_OBJECT
public:
    TChartDock(const TLiveTrace& Trace, QWidget* Parent = nullptr);
    // Draws the trace now if it changed (the timer calls it).
    void Redraw();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    struct TPlot {
        QChart* Chart = nullptr;
        QLineSeries* Line = nullptr;
        QScatterSeries* Kept = nullptr;
        QValueAxis* X = nullptr;
        QValueAxis* Y = nullptr;
    };
    const TLiveTrace& Trace;
    std::array<TPlot, 4> Plots;
    QTimer Timer;
    uint64_t DrawnVersion = ~uint64_t(0);
    bool ShowsLambda = false;
};

#include "UChartDock.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
struct TPlotInfo {
    const char* Title;
    double TLiveTrace::TPoint::*Value;
    double Min, Max; // the axis at least spans this range
};
const std::array<TPlotInfo, 4> kPlots = {{
    {"Обороты, об/мин", &TLiveTrace::TPoint::Rpm, 0, 3000},
    {"Дроссель, %", &TLiveTrace::TPoint::Dros, 0, 100},
    {"Коэфициент коррекции", &TLiveTrace::TPoint::Koef, 0.9, 1.1},
    {"Напряжение ДК, В", &TLiveTrace::TPoint::O2Voltage, 0, 1},
}};
// In the last plot's place while a wideband is configured.
const TPlotInfo kLambdaPlot = {"Лямбда (ШДК)", &TLiveTrace::TPoint::Lambda, 0.8, 1.2};
} // namespace

TChartDock::TChartDock(const TLiveTrace& Trace, QWidget* Parent)
    : QDockWidget(QStringLiteral("Живой график"), Parent), Trace(Trace) {
    setObjectName(QStringLiteral("LiveChart"));
    auto* inner = new QWidget(this);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QFont small = font();
    small.setPointSize(7);
    for (size_t i = 0; i < Plots.size(); ++i) {
        TPlot& p = Plots[i];
        p.Chart = new QChart;
        p.Chart->legend()->hide();
        p.Chart->setTitle(QString::fromUtf8(kPlots[i].Title));
        p.Chart->setMargins(QMargins(2, 0, 2, 0));
        p.Chart->setBackgroundRoundness(0);
        p.Line = new QLineSeries(p.Chart);
        p.Kept = new QScatterSeries(p.Chart);
        p.Kept->setMarkerSize(5);
        p.Kept->setColor(QColor(0x00, 0xB0, 0x00));
        p.Kept->setBorderColor(QColor(0x00, 0x80, 0x00));
        p.Chart->addSeries(p.Line);
        p.Chart->addSeries(p.Kept);
        p.X = new QValueAxis(p.Chart);
        p.Y = new QValueAxis(p.Chart);
        p.X->setLabelFormat(QStringLiteral("%.0f"));
        p.Y->setLabelFormat(i == 2 ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
        if (i == 3) p.Y->setLabelFormat(QStringLiteral("%.1f"));
        for (QValueAxis* a : {p.X, p.Y}) {
            a->setLabelsFont(small);
            a->setTickCount(3);
        }
        QFont title = small;
        title.setBold(true);
        p.Chart->setTitleFont(title);
        p.Chart->addAxis(p.X, Qt::AlignBottom);
        p.Chart->addAxis(p.Y, Qt::AlignLeft);
        for (QAbstractSeries* s :
             {static_cast<QAbstractSeries*>(p.Line), static_cast<QAbstractSeries*>(p.Kept)}) {
            s->attachAxis(p.X);
            s->attachAxis(p.Y);
        }
        auto* view = new QChartView(p.Chart, inner);
        // Side by side in one row: the panel stays low and leaves its height to the grid.
        view->setMinimumHeight(110);
        view->setRenderHint(QPainter::Antialiasing, false);
        grid->addWidget(view, 0, static_cast<int>(i));
    }
    setWidget(inner);
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TChartDock::Redraw);
}

void TChartDock::Redraw() {
    if (Trace.Version() == DrawnVersion) return;
    DrawnVersion = Trace.Version();
    const auto& points = Trace.Points();
    const double end = points.empty() ? 0 : points.back().Seconds;
    const double start = std::max(0.0, end - Trace.WindowSeconds);
    const bool lambda = Trace.Wideband();
    if (lambda != ShowsLambda) {
        ShowsLambda = lambda;
        const TPlotInfo& last = lambda ? kLambdaPlot : kPlots.back();
        Plots.back().Chart->setTitle(QString::fromUtf8(last.Title));
        Plots.back().Y->setLabelFormat(lambda ? QStringLiteral("%.2f") : QStringLiteral("%.1f"));
    }
    for (size_t i = 0; i < Plots.size(); ++i) {
        TPlot& p = Plots[i];
        const TPlotInfo& info = lambda && i + 1 == Plots.size() ? kLambdaPlot : kPlots[i];
        // At most two points (the lowest and the highest) and one kept mark per half second:
        // the chart's cost stays the same however fast samples come.
        QList<QPointF> line, kept;
        double lo = info.Min, hi = info.Max;
        size_t k = 0;
        while (k < points.size()) {
            const double bucket = std::floor(points[k].Seconds * 2);
            const TLiveTrace::TPoint* low = &points[k];
            const TLiveTrace::TPoint* high = &points[k];
            const TLiveTrace::TPoint* mark = nullptr;
            for (; k < points.size() && std::floor(points[k].Seconds * 2) == bucket; ++k) {
                const TLiveTrace::TPoint& pt = points[k];
                if (pt.*info.Value < low->*info.Value) low = &pt;
                if (pt.*info.Value > high->*info.Value) high = &pt;
                if (pt.Kept && !mark) mark = &pt;
            }
            const TLiveTrace::TPoint* first = low->Seconds <= high->Seconds ? low : high;
            const TLiveTrace::TPoint* second = first == low ? high : low;
            line.append(QPointF(first->Seconds, first->*info.Value));
            if (second != first) line.append(QPointF(second->Seconds, second->*info.Value));
            if (mark) kept.append(QPointF(mark->Seconds, mark->*info.Value));
            lo = std::min(lo, low->*info.Value);
            hi = std::max(hi, high->*info.Value);
        }
        p.Line->replace(line);
        p.Kept->replace(kept);
        const double xEnd = std::max(start + Trace.WindowSeconds, end);
        if (p.X->min() != start || p.X->max() != xEnd) p.X->setRange(start, xEnd);
        if (p.Y->min() != lo || p.Y->max() != hi) p.Y->setRange(lo, hi);
    }
}

void TChartDock::showEvent(QShowEvent* Event) {
    QDockWidget::showEvent(Event);
    DrawnVersion = ~uint64_t(0);
    Redraw();
    Timer.start();
}

void TChartDock::hideEvent(QHideEvent* Event) {
    QDockWidget::hideEvent(Event);
    Timer.stop();
}

// Main-thread time per live sample: the controller, the tuner state's road (point, logs), the
// learning panel, the selection and "Текущая точка", two cell rebuilds and a repaint of the
// grid, on the offscreen platform.
#include "EcuEngineModel.h"
#include "MainFlowProbe.h"
#include "RegionalFormat.h"
#include "UChartDock.h"
#include "UFormMain.h"
#include "UGridWidget.h"
#include "UUserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_LiveSampleThroughTheWindow(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", QFile::encodeName(home.path()));
    TQtUserDialogs dialogs;
    TFMain window(
        TMainFlowMaker(std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true)),
        dialogs);
    window.Startup();
    window.resize(1024, 700);
    window.show();
    QCoreApplication::processEvents();
    window.Flow().DiagnosticRunningChanged(true);
    const TEcuEngineModel model;
    std::vector<TDiagnosticResult> records;
    for (int k = 0; k < 2000; ++k) {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        const std::vector<uint8_t> block = model.LiveData(300 + k * 0.1);
        std::copy(block.begin(), block.end(), r.Data.Content.begin());
        records.push_back(r);
    }
    std::vector<double> perSample;
    size_t k = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Inside(window.Flow()).Diagnostic.ReadMessage(records[k++ % records.size()]);
        window.Grid()->repaint(); // the repaint the sample asked for, done at once
        perSample.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    state.counters["median_us"] = Median(perSample);
    window.Flow().DiagnosticRunningChanged(false);
    qunsetenv("ORVALIS_HOME");
}
BENCHMARK(BM_LiveSampleThroughTheWindow)->Iterations(3000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetRegional(TRegionalFormat::Russian());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace {
// The live chart's share of the main thread per sample, at the live rate of about ten samples
// a second: the append to the trace for every sample, and a redraw (four charts over the last
// minute, repainted) for every ten samples, as the panel's one-second timer gives.
void BM_LiveChartCostPerSample(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", QFile::encodeName(home.path()));
    TQtUserDialogs dialogs;
    TFMain window(
        TMainFlowMaker(std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true)),
        dialogs);
    window.Startup();
    window.resize(1024, 900);
    window.show();
    window.ChartAction()->setChecked(true);
    QCoreApplication::processEvents();
    TMainFlow& flow = window.Flow();
    const TEcuEngineModel model;
    std::vector<TObjLogItem> samples;
    for (int k = 0; k < 1200; ++k) {
        TBufLogItem block{};
        const std::vector<uint8_t> bytes = model.LiveData(300 + k * 0.1);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        samples.emplace_back(block, k * 10);
        samples.back().AdditIsSave = k % 3 == 0;
    }
    for (int k = 0; k < 600; ++k) // a full minute on screen first
        Inside(flow).Trace.Add(samples[static_cast<size_t>(k)]);
    std::vector<double> perSample;
    size_t k = 600;
    int tick = 0;
    for (auto _ : state) {
        TObjLogItem s = samples[k % samples.size()];
        s.CounterTime = static_cast<uint32_t>(k * 10);
        ++k;
        const auto t0 = std::chrono::steady_clock::now();
        Inside(flow).Trace.Add(s);
        if (++tick % 10 == 0) { // one redraw per ten samples
            window.Chart()->Redraw();
            window.Chart()->repaint(); // the dock and the four chart views in it
        }
        perSample.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    double sum = 0;
    for (double v : perSample)
        sum += v;
    state.counters["mean_us_per_sample"] = sum / static_cast<double>(perSample.size());
    std::vector<double> adds;
    for (size_t i = 0; i < perSample.size(); ++i)
        if ((i + 1) % 10 != 0) adds.push_back(perSample[i]);
    state.counters["median_append_us"] = Median(adds);
    qunsetenv("ORVALIS_HOME");
}
BENCHMARK(BM_LiveChartCostPerSample)->Iterations(1000)->Unit(benchmark::kMicrosecond);
} // namespace

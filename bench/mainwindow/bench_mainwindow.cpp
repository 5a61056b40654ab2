// Main-thread time per live sample: the controller, the tuner state's road (point, logs), the
// learning panel, the selection and "Текущая точка", two cell rebuilds and a repaint of the
// grid, on the offscreen platform.
#include "EcuEngineModel.h"
#include "RegionalFormat.h"
#include "UFormMain.h"
#include "UGridWidget.h"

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
    TFMain window(std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true));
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
        window.Flow().Diagnostic.ReadMessage(records[k++ % records.size()]);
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

// Figures for the grid model: a full colour recomputation with the rebuild of all 256 cells,
// per view and session size, and the two cell rebuilds of one live sample.
#include "RegionalFormat.h"
#include "UGridModel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
struct TFixture {
    TObjCtpProgram Program;
    std::unique_ptr<TObjRtList> Points = std::make_unique<TObjRtList>(Program);
    TSettingsStudy Study;
    int32_t GridStatus = 1;
    TGridModel Model{*Points, [this]() -> const TObjCtpProgram& { return Program; }, Study,
                     GridStatus};

    // Kept samples spread over the grid, a few points left without learning.
    explicit TFixture(int64_t samples) {
        std::mt19937 rng(11);
        TObjLogItem s;
        s.AdditIsSave = true;
        for (int64_t k = 0; k < samples; ++k) {
            s.AdditRtNum = static_cast<uint8_t>(rng() % 240);
            s.ItemFlowAirCycle = static_cast<float>(50 + rng() % 500);
            s.ItemKoef = 0.8f + static_cast<float>(rng() % 400) / 1000.0f;
            Points->GetByNum(s.AdditRtNum).AddLogItem(s);
        }
        Model.RefreshGridCaptions();
    }
};

// Arguments: view code, kept samples in the session.
void BM_RecalcGridColorsFull(benchmark::State& state) {
    SetRegional(TRegionalFormat::Russian());
    TFixture f(state.range(1));
    f.Model.SetGridView(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        f.Model.RecalcGridColors(true);
        benchmark::DoNotOptimize(f.Model.GridMean);
    }
}
BENCHMARK(BM_RecalcGridColorsFull)
    ->ArgNames({"view", "samples"})
    ->ArgsProduct({{1, 2, 4, 16, 32, 128}, {5000}})
    ->Args({4, 1000000})
    ->Args({32, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_MoveLivePoint(benchmark::State& state) {
    SetRegional(TRegionalFormat::Russian());
    TFixture f(5000);
    f.Model.SetGridView(4, true);
    TObjLogItem s;
    s.StudyEngine = true;
    int n = 0;
    for (auto _ : state) {
        n = (n + 17) % kRtCount;
        s.AdditRtNum = static_cast<uint8_t>(n);
        s.AdditRtRpm = static_cast<uint16_t>(RtRpmIndex(n));
        s.AdditRtDros = static_cast<uint8_t>(RtDrosIndex(n));
        f.Model.MoveLivePoint(s);
    }
}
BENCHMARK(BM_MoveLivePoint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();

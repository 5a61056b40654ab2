// The undo history on a session of a million kept samples: how long the window's thread waits
// for an undo, a redo, a step that pushes the oldest out and the end of the history, and how
// much the history holds against the session. The window's frame is 16 ms.
#include "UGridGeometry.h"
#include "UTunerState.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <numeric>
#include <unistd.h>

namespace {
constexpr size_t kSessionSamples = 1000000;

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Resident memory of the process, bytes.
double Resident() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

size_t SessionSamples(const TTunerState& State) {
    size_t n = 0;
    for (const TObjRt& rt : State.GetRtList().Items)
        n += rt.LogList.size();
    return n;
}

// Samples kept at every point, Count in all, as the live road keeps them.
void Keep(TTunerState& State, size_t Count, uint32_t& Time) {
    for (size_t k = 0; k < Count; ++k) {
        TObjLogItem i;
        i.AdditIsSave = true;
        i.AdditRtNum = static_cast<uint8_t>(k % kRtCount);
        i.CounterTime = Time += 10;
        i.ItemKoef = 0.95f + static_cast<float>(k % 100) / 1000.0f;
        i.ItemFlowAirCycle = static_cast<float>(80 + k % 300);
        TObjRt& rt = State.GetRtList().Items[i.AdditRtNum];
        rt.AddLogItem(i);
        ++rt.Counts.Seen;
        ++rt.Counts.Kept;
    }
}

std::vector<int> AllPoints() {
    std::vector<int> all(kRtCount);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

void BM_UndoOnAMillionSamples(benchmark::State& state) {
    double undo = 0, redo = 0, drop = 0, end = 0, held = 0, session = 0, sessionBytes = 0;
    for (auto _ : state) {
        const double base = Resident();
        auto tuner =
            std::make_unique<TTunerState>(std::make_unique<TObjSettings>(QString(), false));
        uint32_t time = 0;
        Keep(*tuner, kSessionSamples, time);
        session = static_cast<double>(SessionSamples(*tuner));
        // The first run's: later ones reuse the memory the first freed.
        sessionBytes = std::max(sessionBytes, Resident() - base);
        QElapsedTimer t;

        // A whole-grid step: the session goes into the history, moved and not copied.
        tuner->ClearPoints(AllPoints(), QStringLiteral("очистка обучения"));
        Keep(*tuner, 1000, time);
        held = static_cast<double>(tuner->History().HeldSamples());
        t.start();
        tuner->Undo();
        undo = Ms(t);
        t.restart();
        tuner->Redo();
        redo = Ms(t);
        tuner->Undo();

        // A new step with the million held in the redo list, then one that pushes the oldest
        // out by its samples: both freed on a worker.
        tuner->ClearPoints(AllPoints(), QStringLiteral("очистка обучения"));
        Keep(*tuner, 1000, time);
        t.restart();
        tuner->ClearPoints(AllPoints(), QStringLiteral("очистка обучения"));
        drop = Ms(t);
        t.restart();
        tuner->EndHistory();
        end = Ms(t);
        t.restart();
        tuner.reset();
    }
    state.counters["session_samples"] = session;
    state.counters["history_samples"] = held;
    state.counters["history_per_session"] = held / session;
    // What a held sample costs: the sample and its two learned values, as in the session.
    state.counters["history_MB"] =
        held * static_cast<double>(sizeof(TObjLogItem) + sizeof(uint16_t) + sizeof(float)) / 1e6;
    state.counters["session_rss_MB"] = sessionBytes / 1e6;
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
    state.counters["step_dropping_oldest_ms"] = drop;
    state.counters["end_history_ms"] = end;
}
BENCHMARK(BM_UndoOnAMillionSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

// An undo of a firmware import that moved the grid: every sample kept since is sorted again.
void BM_UndoAGridChangeWithLaterSamples(benchmark::State& state) {
    const size_t later = static_cast<size_t>(state.range(0));
    double undo = 0, redo = 0;
    for (auto _ : state) {
        TTunerState tuner(std::make_unique<TObjSettings>(QString(), false));
        uint32_t time = 0;
        Keep(tuner, kSessionSamples, time);
        auto other = std::make_unique<TObjCtpProgram>();
        for (size_t i = 1; i + 1 < other->ValueRPM.size(); ++i)
            other->ValueRPM[i] += 30;
        tuner.UseImportedProgram(std::move(other));
        Keep(tuner, later, time);
        QElapsedTimer t;
        t.start();
        tuner.Undo();
        undo = Ms(t);
        t.restart();
        tuner.Redo();
        redo = Ms(t);
    }
    state.counters["later_samples"] = static_cast<double>(later);
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
}
BENCHMARK(BM_UndoAGridChangeWithLaterSamples)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
} // namespace

BENCHMARK_MAIN();

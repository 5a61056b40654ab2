// Re-learning a general log of a million lines: reading on the worker thread and the replay of
// every sample through the live road into a copy of the points, in slices of 50 ms as the window
// runs it; and the longest slice, which is how long the window's event loop waits at worst.
#include "TextCodec.h"
#include "ULogColumns.h"
#include "URelearn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {
constexpr int kRelearnLines = 1000000;

// A general log in the "EcuEdit" layout with every column: a drive over the whole grid with a
// switching oxygen sensor, most samples warm and in closed loop.
QString RelearnLog(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("drive.log"));
    std::array<bool, kLogColumnCount> every;
    every.fill(true);
    const std::vector<int> columns = GeneralLogColumns(every);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(EncodeText(LogHeaderLine(TLogLayout::EcuEdit, columns)) + "\r\n");
    std::mt19937 rng(5);
    QByteArray chunk;
    TObjLogItem s;
    for (int k = 0; k < kRelearnLines; ++k) {
        if (k % 20 == 0) { // a new steady state every two seconds
            s.ItemRPM = static_cast<uint16_t>(600 + rng() % 7000);
            s.ItemDros = static_cast<uint8_t>(rng() % 101);
            s.ItemFlowAirCycle = static_cast<float>(50 + rng() % 400) + 0.5f;
            s.ItemTWAT = static_cast<int16_t>(rng() % 10 ? 90 : 40);
        }
        s.CounterTime = static_cast<uint32_t>(k * 10);
        s.ItemKoef = 0.95f + static_cast<float>(rng() % 100) / 1000.0f;
        s.FlagEngine = s.FlagO2Start = s.FlagO2Zone = true;
        s.FlagO2Status = (k / 3) % 2 != 0;
        s.FlagO2LastStatus = !s.FlagO2Status;
        AppendLogDataLine(chunk, s, TLogLayout::EcuEdit, columns);
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

void BM_RelearnMillionLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = RelearnLog(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    qint64 longestSlice = 0;
    double kept = 0;
    double best = 1e9;
    QElapsedTimer whole;
    for (auto _ : state) {
        whole.start();
        TTunerState tuner(std::make_unique<TObjSettings>(QString(), false));
        tuner.GetSettings().Log.AutoSave = false;
        TRelearn run(tuner, path);
        QElapsedTimer slice;
        for (;;) {
            slice.restart();
            const bool more = run.Step(50);
            longestSlice = std::max(longestSlice, slice.elapsed());
            if (!more) break;
        }
        if (!run.Result().Finished || !run.Commit()) {
            state.SkipWithError(run.Result().Error.toStdString().c_str());
            return;
        }
        kept = static_cast<double>(run.Result().Kept);
        best = std::min(best, whole.nsecsElapsed() / 1e9);
    }
    state.counters["lines_per_s"] = kRelearnLines / best;
    state.counters["lines"] = kRelearnLines;
    state.counters["kept"] = kept;
    state.counters["longest_slice_ms"] = static_cast<double>(longestSlice);
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / (1 << 20);
}
BENCHMARK(BM_RelearnMillionLines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
} // namespace

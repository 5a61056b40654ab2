// Figures for logs and sessions: reading a session log of a million lines (against a Python
// script with the standard csv module), in the process and as `orvalis-cli read-log --session`
// from a cold and a warm page cache, saving a session of a million kept samples (in all, and
// the part on the window's thread), opening one (the part on the window's thread), and the cost of
// appending one live sample to both logs.
#include "RegionalFormat.h"
#include "UObjFileLogImport.h"
#include "UObjSessions.h"
#include "USilentSessionView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kLines = 1000000;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Kept samples of a plausible drive, spread over the points.
TObjLogList DriveSamples(int count) {
    std::mt19937 rng(11);
    TObjLogList list;
    for (int k = 0; k < count; ++k) {
        TObjLogItem item;
        item.AdditIsSave = true;
        item.AdditRtNum = static_cast<uint8_t>(rng() % 256);
        item.ItemDros = static_cast<uint8_t>(rng() % 101);
        item.ItemYOZ = static_cast<float>(static_cast<int>(rng() % 80) - 20) / 2.0f;
        item.ItemRPM = static_cast<uint16_t>(600 + rng() % 7000);
        item.ItemKoef = static_cast<float>(128 + rng() % 128) / 256.0f;
        item.ItemTimeInject = static_cast<float>(rng() % 3000) / 125.0f;
        item.ItemFlowAirCycle = static_cast<float>(rng() % 4000) / 6.0f;
        item.FlagDetonation = rng() % 50 == 0;
        list.AddItem(item);
    }
    return list;
}

const QString& SessionLogFile() {
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("million.log.sess"));
        const TObjLogList samples = DriveSamples(kLines);
        TObjFileLog log(p, true);
        log.Rewrite({&samples});
        return p;
    }();
    return path;
}

double gReadSeconds = 0;
double gPythonSeconds = 0;

void BM_ReadSessionLog(benchmark::State& state) {
    const QString path = SessionLogFile();
    size_t samples = 0;
    QElapsedTimer timer;
    double best = 1e9;
    for (auto _ : state) {
        timer.start();
        const TObjFileLogImport reader(path, true);
        samples = static_cast<size_t>(reader.GetLogList().ItemCount());
        benchmark::DoNotOptimize(samples);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    gReadSeconds = best;
    // Heap held by the samples read, beyond the file: the reader keeps no copy of the file.
    const size_t before = mallinfo2().uordblks;
    {
        const TObjFileLogImport reader(path, true);
        state.counters["heap_bytes_per_sample"] =
            static_cast<double>(mallinfo2().uordblks - before) / kLines;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
    state.counters["lines"] = static_cast<double>(samples);
    state.counters["MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ReadSessionLog)->Unit(benchmark::kMillisecond)->Iterations(5);

// The Python script times its own reading and converting (interpreter start excluded).
void BM_PythonCsvReader(benchmark::State& state) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        state.SkipWithError("python3 not found");
        return;
    }
    const QString path = SessionLogFile();
    double best = 1e9;
    for (auto _ : state) {
        QProcess p;
        p.start(python, {QStringLiteral(ORVALIS_PY_READER), path});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("python script failed");
            return;
        }
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
        const double seconds = out.value(2).trimmed().toDouble();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        state.counters["lines"] = out.value(0).toDouble();
    }
    gPythonSeconds = best;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_PythonCsvReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The share of the file's pages in the page cache.
double CachedShare(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return 0;
    uchar* map = f.map(0, f.size());
    if (!map) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pages = static_cast<size_t>((f.size() + page - 1) / page);
    std::vector<unsigned char> in(pages);
    double share = 0;
    if (mincore(map, static_cast<size_t>(f.size()), in.data()) == 0)
        share = static_cast<double>(
                    std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) /
                static_cast<double>(pages);
    f.unmap(map);
    return share;
}

// Drops the file's pages from the page cache (as root, the whole cache), so the next read
// comes from the disk; the file alone needs no rights beyond reading it.
void DropFromCache(const QString& path) {
    ::sync();
    if (geteuid() == 0) {
        QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
        if (drop.open(QIODevice::WriteOnly)) drop.write("1\n");
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The command-line tool to time: ORVALIS_BENCH_CLI names another build's, for a figure before a
// change beside one after it.
QString CliProgram() {
    const QString other = qEnvironmentVariable("ORVALIS_BENCH_CLI");
    return other.isEmpty() ? QStringLiteral(ORVALIS_CLI) : other;
}

double gCliColdSeconds = 0;
double gCliWarmSeconds = 0;
double gCliColdCached = 0; // share of the file cached when a cold run started

// `orvalis-cli read-log --session` of the million-line log, the whole process as a user runs
// it: its start, the reading and the end.
void CliRead(benchmark::State& state, bool cold) {
    const QString path = SessionLogFile();
    double best = 1e9;
    double cached = 0;
    for (auto _ : state) {
        if (cold) {
            DropFromCache(path);
            cached = std::max(cached, CachedShare(path));
        }
        QElapsedTimer timer;
        timer.start();
        QProcess p;
        p.start(CliProgram(), {QStringLiteral("read-log"), QStringLiteral("--session"), path});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("orvalis-cli read-log failed");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        if (!p.readAllStandardOutput().contains(QByteArray("samples: ") +
                                                QByteArray::number(kLines)))
            state.SkipWithError("orvalis-cli read a different count");
    }
    (cold ? gCliColdSeconds : gCliWarmSeconds) = best;
    if (cold) gCliColdCached = cached;
    state.counters["lines_per_s"] = kLines / best;
    if (cold) state.counters["cached_at_start"] = cached;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}

void BM_CliReadSessionLogCold(benchmark::State& state) {
    CliRead(state, true);
}
BENCHMARK(BM_CliReadSessionLogCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CliReadSessionLogWarm(benchmark::State& state) {
    CliRead(state, false);
}
BENCHMARK(BM_CliReadSessionLogWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A tuner whose points keep a million samples of a drive, in session Name of the bench folder.
std::unique_ptr<TTunerState> MillionSampleTuner(const QString& Name) {
    qputenv("ORVALIS_HOME", Folder().path().toUtf8());
    auto settings = std::make_unique<TObjSettings>(QString(), false);
    settings->Pathes.SessionDir = Folder().path() + u'/';
    settings->Session.LastName = Folder().filePath(Name);
    auto tuner = std::make_unique<TTunerState>(std::move(settings));
    for (const TObjLogItem& item : DriveSamples(kLines).Items)
        tuner->GetRtList().GetByNum(item.AdditRtNum).AddLogItem(item);
    tuner->SetSessionLog(std::make_unique<TObjFileLog>(
        tuner->GetSettings().Session.LastName + QStringLiteral(".log.sess"), true));
    tuner->GetSessionLog()->IsNoEmpty = true;
    return tuner;
}

// SaveSession with a million kept samples: the configuration plus the full log, each written
// beside the old file and renamed over it.
void BM_SaveSession(benchmark::State& state) {
    const std::unique_ptr<TTunerState> held = MillionSampleTuner(QStringLiteral("bench"));
    TTunerState& tuner = *held;
    TSilentSessionView view;
    TObjSessions sessions(tuner, view);
    for (auto _ : state)
        if (!sessions.SaveSession()) state.SkipWithError("save failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
    state.counters["MB"] =
        static_cast<double>(QFileInfo(tuner.GetSessionLog()->FileName).size()) / 1e6;
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond)->Iterations(5);

double gUiSaveMs = 0;

// The same save as the window starts it (after clearing a point, clearing all, re-learning):
// only taking what is saved runs on the window's thread; the writing, waited for outside the
// timing, runs on the saver's.
void BM_SaveSessionUiThread(benchmark::State& state) {
    const std::unique_ptr<TTunerState> tuner = MillionSampleTuner(QStringLiteral("bench-ui"));
    TSilentSessionView view;
    TObjSessions sessions(*tuner, view);
    bool ok = true;
    double worst = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        sessions.SaveSessionInBackground([&ok](bool Ok, const QString&) { ok = ok && Ok; });
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        sessions.WaitForSave();
    }
    if (!ok) state.SkipWithError("save failed");
    gUiSaveMs = worst;
    state.counters["worst_ms"] = worst;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_SaveSessionUiThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

double gUiOpenMs = 0;

// "Открыть сессию" of a session of a million kept samples, alternating between two such: the
// files are read on a worker, waited for outside the timing; the window's thread starts the
// read and puts the points in place.
void BM_OpenSessionUiThread(benchmark::State& state) {
    const std::unique_ptr<TTunerState> tuner = MillionSampleTuner(QStringLiteral("open-a"));
    const QString a = tuner->GetSettings().Session.LastName;
    const QString b = Folder().filePath(QStringLiteral("open-b"));
    class TOpenView : public TSilentSessionView {
    public:
        QString Answer;
        QString AskOpenFileName(const TFileDialogRequest&) override { return Answer; }
    } view;
    TObjSessions sessions(*tuner, view);
    if (!sessions.SaveSession() ||
        !QFile::copy(a + QStringLiteral(".ini.sess"), b + QStringLiteral(".ini.sess")) ||
        !QFile::copy(a + QStringLiteral(".log.sess"), b + QStringLiteral(".log.sess"))) {
        state.SkipWithError("cannot write the sessions");
        return;
    }
    double worst = 0;
    double whole = 0; // what the window's thread would wait if it read the files itself
    QElapsedTimer timer;
    QElapsedTimer all;
    int k = 0;
    for (auto _ : state) {
        view.Answer = (k++ % 2 == 0 ? b : a) + QStringLiteral(".ini.sess");
        all.start();
        timer.start();
        sessions.OpenSession();
        double ns = static_cast<double>(timer.nsecsElapsed());
        while (!sessions.OpenReadDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timer.start();
        sessions.WaitForOpen();
        ns += static_cast<double>(timer.nsecsElapsed());
        whole += static_cast<double>(all.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ns / 1e9);
        worst = std::max(worst, ns / 1e6);
    }
    if (!view.Messages.isEmpty()) state.SkipWithError(qPrintable(view.Messages.join(u' ')));
    gUiOpenMs = worst;
    state.counters["worst_ms"] = worst;
    state.counters["whole_ms"] = whole / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenSessionUiThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// One live sample to the session log and the general log (all 49 columns): the line is queued
// and the file is not opened; the one-shot timer writes about a second later.
void BM_AppendLiveSample(benchmark::State& state) {
    TSettingsLog settings;
    settings.IsDefault = true;
    TObjFileLog session(Folder().filePath(QStringLiteral("live.log.sess")), true);
    TObjFileLog general(Folder().filePath(QStringLiteral("live.log")), false, &settings);
    const TObjLogList samples = DriveSamples(1000);
    size_t k = 0;
    int64_t adds = 0;
    for (auto _ : state) {
        const TObjLogItem& item = samples.Items[k++ % samples.Items.size()];
        session.Add(item, true);
        general.Add(item, true);
        ++adds;
        if (adds % 100000 == 0) { // the timer's tick, as a real run has it once a second
            session.Flush();
            general.Flush();
        }
    }
    state.counters["samples"] = static_cast<double>(adds);
    state.counters["opens"] = static_cast<double>(session.WriteCount() + general.WriteCount());
    state.counters["timer_armed"] = session.FlushPending() && general.FlushPending();
}
BENCHMARK(BM_AppendLiveSample);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::Russian());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gUiSaveMs > 0)
        std::printf("session save, window thread: %.1f ms at most for %d samples (target 16 ms)\n",
                    gUiSaveMs, kLines);
    if (gUiOpenMs > 0)
        std::printf("session open, window thread: %.1f ms at most for %d samples\n", gUiOpenMs,
                    kLines);
    if (gReadSeconds > 0) {
        std::printf("session log read: %.0f lines/s (%.3f s for %d lines)\n", kLines / gReadSeconds,
                    gReadSeconds, kLines);
        if (gPythonSeconds > 0)
            std::printf("python csv reader: %.3f s; ratio python/reader: %.1fx\n", gPythonSeconds,
                        gPythonSeconds / gReadSeconds);
    }
    for (const bool cold : {true, false}) {
        const double seconds = cold ? gCliColdSeconds : gCliWarmSeconds;
        if (seconds <= 0) continue;
        std::printf("orvalis-cli read-log --session, %s: %.0f lines/s (%.3f s, whole process)",
                    cold ? "cold" : "warm", kLines / seconds, seconds);
        if (cold) std::printf(", %.0f %% of the file cached at the start", gCliColdCached * 100);
        if (gPythonSeconds > 0) std::printf("; python csv/cli: %.1fx", gPythonSeconds / seconds);
        std::printf("\n");
    }
    return 0;
}

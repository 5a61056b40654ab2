// Figures of the diagnostic link: live-data rate over a paced pseudo-terminal against the
// line's physical limit (alone and with a wideband controller read beside it), and the main
// thread's cost per result record.
#include "EcuPtyServer.h"
#include "EcuWidebandServer.h"
#include "IDiagnosticView.h"
#include "RegionalFormat.h"
#include "UObjDiagnostic.h"
#include "UObjDiagnosticThread.h"
#include "UWidebandLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// Bytes of one live-data exchange on the line: request, its echo, the answer.
constexpr int kRequestBytes = 6;
constexpr int kAnswerBytes = 4 + 38 + 1;

class TQuietView : public IDiagnosticView {
public:
    int64_t Samples = 0;
    void ProcessNewLogItem(const TObjLogItem& item, bool) override {
        benchmark::DoNotOptimize(item.AdditIsSave);
        ++Samples;
    }
    void DiagnosticRunningChanged(bool) override {}
    void ConnectionChanged(const QString&, const QString&) override {}
    void StatusLineChanged(const TStatusLine&) override {}
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Samples per second with the line paced at the given speed and the given pause before each
// request, against the line's limit: the pause plus request, echo and answer bytes at ten bits
// each. "efficiency" is the share of that limit reached (the goal is 0.95 or more). With the
// fourth argument 1 a wideband controller is read on a second port at the same time, its
// readings queued to the same main thread: the rate must not change beyond the noise.
void BM_LiveDataRate(benchmark::State& state) {
    const int32_t speed = static_cast<int32_t>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    const int queryMs = static_cast<int>(state.range(2));
    const bool withWideband = state.range(3) != 0;
    for (auto _ : state) {
        TEcuSimOptions options;
        options.WireTime = true;
        options.Model.Warm = true;
        options.TickMs = 100;
        TEcuPtyServer ecu(options);
        std::string error;
        if (!ecu.Open(&error) || !ecu.Start()) {
            state.SkipWithError(("no pseudo-terminal: " + error).c_str());
            return;
        }
        std::unique_ptr<TEcuWidebandServer> controller;
        TWidebandLink wideband;
        int64_t readings = 0;
        if (withWideband) {
            controller =
                std::make_unique<TEcuWidebandServer>(TEcuWidebandOptions(), EcuSensorLambda(ecu));
            if (!controller->Open(&error) || !controller->Start()) {
                state.SkipWithError(("no pseudo-terminal: " + error).c_str());
                return;
            }
            wideband.Device = QString::fromStdString(controller->DevicePath());
        }
        TObjDiagnosticThread worker;
        worker.ConfigComDevice = QString::fromStdString(ecu.DevicePath());
        worker.ConfigComSpeed = 10400;
        worker.ConfigComSpeedDiag = speed; // the session switches to it, as in the field
        worker.ConfigTimeOutQuery = queryMs;
        worker.ConfigTimeOutRead = 300;
        worker.ConfigTimeOutWrite = 300;
        std::vector<double> arrivals;
        QElapsedTimer clock;
        clock.start();
        QObject context;
        QObject::connect(
            &worker, &TObjDiagnosticThread::ResultPosted, &context,
            [&](const TDiagnosticResult& r) {
                if (r.Status == StatusNewData)
                    arrivals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
            },
            Qt::QueuedConnection);
        QObject::connect(
            &wideband, &TWidebandLink::ReadingPosted, &context,
            [&](const TWidebandReading&) { ++readings; }, Qt::QueuedConnection);
        if (withWideband) wideband.start();
        worker.start();
        const int warmUp = 3;
        while (static_cast<int>(arrivals.size()) < warmUp + samples && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.requestInterruption();
        worker.wait();
        wideband.requestInterruption();
        wideband.wait();
        if (static_cast<int>(arrivals.size()) < warmUp + samples) {
            state.SkipWithError("the link delivered too few samples");
            return;
        }
        const double seconds = arrivals[static_cast<size_t>(warmUp + samples - 1)] -
                               arrivals[static_cast<size_t>(warmUp - 1)];
        state.SetIterationTime(seconds);
        const double byteTime = 10.0 / speed;
        const double limit = queryMs / 1000.0 + (2 * kRequestBytes + kAnswerBytes) * byteTime;
        // The echo arrives while the request is still going out: the line itself needs less.
        const double lineOnly = queryMs / 1000.0 + (kRequestBytes + kAnswerBytes) * byteTime;
        const double rate = samples / seconds;
        state.counters["samples_per_s"] = rate;
        state.counters["limit_per_s"] = 1 / limit;
        state.counters["efficiency"] = rate * limit;
        state.counters["efficiency_echo_overlapped"] = rate * lineOnly;
        state.counters["baud"] = speed;
        state.counters["query_ms"] = queryMs;
        state.counters["wideband_readings"] = static_cast<double>(readings);
    }
}
// The default pause before a request (100 ms) and the smallest the settings allow (50 ms).
BENCHMARK(BM_LiveDataRate)
    ->Args({10400, 40, 100, 0})
    ->Args({57600, 60, 100, 0})
    ->Args({10400, 40, 50, 0})
    ->Args({57600, 60, 50, 0})
    ->Args({10400, 40, 100, 1})
    ->Args({57600, 60, 50, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The controller's handling of one live-data record: sample, classification, conditions.
void BM_ControllerReadMessage(benchmark::State& state) {
    TTunerState tuner(std::make_unique<TObjSettings>(QString(), false));
    TQuietView view;
    TObjDiagnostic diagnostic(tuner, view);
    const TEcuEngineModel model;
    std::vector<TDiagnosticResult> records;
    for (int k = 0; k < 1000; ++k) {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        const std::vector<uint8_t> block = model.LiveData(k * 0.1);
        std::copy(block.begin(), block.end(), r.Data.Content.begin());
        r.Data.Length = static_cast<uint32_t>(block.size());
        records.push_back(r);
    }
    std::vector<double> perRecord;
    perRecord.reserve(1 << 20);
    size_t k = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        diagnostic.ReadMessage(records[k++ % records.size()]);
        perRecord.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    state.counters["median_us"] = Median(perRecord);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerReadMessage);

// Main-thread time per record as the worker delivers it: the queued signal's event, the copy
// of the record and the controller. The records are posted first, then the main thread drains
// them and only that part is timed.
void BM_QueuedResultOnMainThread(benchmark::State& state) {
    const int batch = 500;
    TTunerState tuner(std::make_unique<TObjSettings>(QString(), false));
    TQuietView view;
    TObjDiagnostic diagnostic(tuner, view);
    TObjDiagnosticThread sender; // used for its signal only; never started
    QObject context;
    QObject::connect(
        &sender, &TObjDiagnosticThread::ResultPosted, &context,
        [&](const TDiagnosticResult& r) { diagnostic.ReadMessage(r); }, Qt::QueuedConnection);
    const TEcuEngineModel model;
    TDiagnosticResult record;
    record.Status = StatusNewData;
    record.Data.Length = 38;
    std::vector<double> perRecord;
    for (auto _ : state) {
        std::thread producer([&] {
            for (int k = 0; k < batch; ++k) {
                const std::vector<uint8_t> block = model.LiveData(k * 0.1);
                std::copy(block.begin(), block.end(), record.Data.Content.begin());
                emit sender.ResultPosted(record);
            }
        });
        producer.join();
        const auto t0 = std::chrono::steady_clock::now();
        QCoreApplication::sendPostedEvents();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count();
        state.SetIterationTime(us / 1e6);
        perRecord.push_back(us / batch);
    }
    state.counters["median_us_per_record"] = Median(perRecord);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QueuedResultOnMainThread)->UseManualTime()->Iterations(200);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::Russian());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

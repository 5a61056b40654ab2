// Figures for the learning core: one live sample end to end, memory per kept sample, and
// parsing a firmware image.
#include "UObjCtpProgram.h"
#include "UObjRt.h"
#include "UObjStudy.h"
#include "UTunerState.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <vector>

namespace {
// Blocks of a plausible drive: speeds and throttle spread over the grid, switching oxygen sensor.
std::vector<TBufLogItem> DriveBlocks(size_t count) {
    std::mt19937 rng(7);
    std::vector<TBufLogItem> blocks(count);
    for (size_t k = 0; k < count; ++k) {
        TBufLogItem& b = blocks[k];
        b.fill(0);
        b[0] = 0x61;
        b[1] = 0x01;
        b[4] = 0x10;
        b[5] = (k / 3) % 2 ? 0x80 : 0x40;
        b[10] = 130;
        b[11] = 128;
        b[12] = static_cast<uint8_t>(rng() % 101);
        b[13] = static_cast<uint8_t>(15 + rng() % 180);
        b[17] = static_cast<uint8_t>(120 + rng() % 20);
        b[23] = 3;
        const unsigned air = 300 + rng() % 2000;
        b[28] = static_cast<uint8_t>(air & 0xFF);
        b[29] = static_cast<uint8_t>(air >> 8);
    }
    return blocks;
}

// The tuner state's one road of a sample, without log files open.
void BM_LiveSample(benchmark::State& state) {
    const auto blocks = DriveBlocks(4096);
    TTunerState tuner(std::make_unique<TObjSettings>(QString(), false));
    tuner.GetSettings().Study.RpmDrosCycleCount = 0; // every sample kept: the slowest path
    tuner.GetSettings().Study.O2CountSwitch = 0;
    TObjStudy study;
    size_t k = 0;
    for (auto _ : state) {
        TObjLogItem item(blocks[k & 4095], static_cast<int32_t>(k));
        ++k;
        tuner.ProcessLogItem(item, study);
    }
    state.counters["kept"] = static_cast<double>(k);
}
BENCHMARK(BM_LiveSample)->Iterations(1000000)->Repetitions(5)->ReportAggregatesOnly(true);

// Heap bytes in use, the large mapped blocks included.
size_t InUse() {
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_MemoryPerKeptSample(benchmark::State& state) {
    const TObjCtpProgram program;
    const auto blocks = DriveBlocks(4096);
    const size_t count = 1000000;
    double perSample = 0;
    for (auto _ : state) {
        const size_t before = InUse();
        auto points = std::make_unique<TObjRtList>(program);
        for (size_t k = 0; k < count; ++k) {
            TObjLogItem item(blocks[k & 4095], static_cast<int32_t>(k));
            TObjStudy::ReadMessageParseRT(item, program);
            item.AdditIsSave = true;
            points->GetByNum(item.AdditRtNum).AddLogItem(item);
        }
        const size_t after = InUse();
        perSample = static_cast<double>(after - before) / count;
        benchmark::DoNotOptimize(points.get());
    }
    state.counters["bytes_per_sample"] = perSample;
    state.counters["sizeof_TObjLogItem"] = sizeof(TObjLogItem);
}
BENCHMARK(BM_MemoryPerKeptSample)->Iterations(1)->Unit(benchmark::kMillisecond);

QByteArray FirmwareImage() {
    QFile f(QStringLiteral(ORVALIS_REALDATA_DEFAULT "/firmware/cmgt_dm_bir_olt__i205dm53.bir"));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
    // Without the real file: a valid synthetic image with the signature near its end.
    QByteArray img(65536, '\0');
    const char sig[] = {char(0x90), 0x61, 0x3C, char(0xE5), 0x54};
    img.replace(0xF000, 5, QByteArray(sig, 5));
    for (int n = 0; n < 256; ++n)
        img[0x613C + n] = static_cast<char>(n);
    for (int n = 0; n <= 100; ++n)
        img[0x7208 + n] = static_cast<char>(n * 255 / 100);
    return img;
}

void BM_ParseFirmware(benchmark::State& state) {
    const QByteArray image = FirmwareImage();
    for (auto _ : state) {
        TObjCtpProgram program;
        program.LoadImage(image);
        if (!program.Parse()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(program.ValueBCN);
    }
}
BENCHMARK(BM_ParseFirmware)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

// How close the exported BCN table comes to the simulated engine's true air filling (the table
// orvalis-ecusim --truth-cte writes) after a short drive: the firmware as it is, the plain
// export, and the prepared export with the defaults (trusted points only, fill 1, smooth,
// limit 15 %). The drive is the simulator's sweep of the grid, warm, run in-process: a
// live-data answer every 150 ms of model time, learned through the tuner's road of every
// sample, against the tuner's built-in firmware tables. Prints RMS % errors over three sets of
// points; it is not a test.
//
//   bench_prepare_accuracy [SECONDS]   (180 by default)
#include "EcuEngineModel.h"
#include "UObjStudy.h"
#include "UTablePrepare.h"
#include "UTunerState.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {
constexpr double kTickSeconds = 0.15; // model time per live-data answer

struct TRms {
    double Sum = 0;
    int Count = 0;
    void Add(double Value, double Truth) {
        const double e = (Value - Truth) / Truth * 100;
        Sum += e * e;
        ++Count;
    }
    double Value() const { return Count ? std::sqrt(Sum / Count) : 0; }
};

bool NextToTrusted(const std::array<bool, kRtCount>& Trusted, int n) {
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            const int i = RtRpmIndex(n) + di, j = RtDrosIndex(n) + dj;
            if ((di || dj) && i >= 0 && j >= 0 && i < kGridSize && j < kGridSize &&
                Trusted[static_cast<size_t>(RtNumOf(i, j))])
                return true;
        }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 180;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_prepare_accuracy [SECONDS]\n");
        return 2;
    }

    TEcuModelOptions options;
    options.Warm = true;
    options.DwellSeconds = 1.2; // about a point a second
    options.RampSeconds = 0.3;
    const TEcuEngineModel model(options);
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    state.GetSettings().Log.AutoSave = false;
    TObjStudy study;
    study.Reset();
    const int ticks = static_cast<int>(seconds / kTickSeconds);
    for (int k = 0; k < ticks; ++k) {
        const std::vector<uint8_t> data = model.LiveData(k * kTickSeconds);
        TBufLogItem block{};
        std::copy_n(data.begin(), std::min(data.size(), block.size()), block.begin());
        TObjLogItem item(block, static_cast<int32_t>(std::lround(k * kTickSeconds * 100)));
        state.ProcessLogItem(item, study);
    }

    const int32_t minHit = state.GetSettings().Study.MinHit;
    const TPrepareInput input = PrepareInputOf(state.GetRtList(), TPrepareTable::Bcn, minHit);
    TPrepareOptions defaults;
    defaults.TrustedOnly = defaults.Fill = defaults.Smooth = defaults.Limit = true;
    const TPreparedTable plain = PrepareTable(input, TPrepareOptions{});
    const TPreparedTable prepared = PrepareTable(input, defaults);

    std::array<bool, kRtCount> trusted{};
    int learned = 0;
    for (int n = 0; n < kRtCount; ++n) {
        const TPrepareInputPoint& p = input.Points[static_cast<size_t>(n)];
        trusted[static_cast<size_t>(n)] = p.Hits > 0 && p.Tier == TRtTier::Sure;
        learned += p.Hits > 0;
    }

    enum { kNear, kTrusted, kAll, kSets };
    const char* setNames[kSets] = {"untrusted next to a trusted point", "trusted points",
                                   "all 256 points"};
    TRms firmware[kSets], plainRms[kSets], ready[kSets];
    int worseThanSe = 0;
    double worstExcess = 0;
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        const double truth = model.TrueBcn(RtRpmIndex(n), RtDrosIndex(n));
        const bool sets[kSets] = {!trusted[sn] && NextToTrusted(trusted, n), trusted[sn], true};
        for (int s = 0; s < kSets; ++s) {
            if (!sets[s]) continue;
            firmware[s].Add(input.Points[sn].Firmware, truth);
            plainRms[s].Add(plain.Points[sn].Value, truth);
            ready[s].Add(prepared.Points[sn].Value, truth);
        }
        if (trusted[sn]) {
            const double excess = std::abs(prepared.Points[sn].Value - truth) -
                                  std::abs(plain.Points[sn].Value - truth) -
                                  input.Points[sn].SeLearned;
            if (excess > 0) ++worseThanSe;
            worstExcess = std::max(worstExcess, excess);
        }
    }

    std::printf("drive: %.0f s of model time, %d live-data answers, MinHit %d\n", seconds, ticks,
                minHit);
    std::printf("points learned %d, trusted %d; prepared: learned %d, filled %d, smoothed %d, "
                "limited %d, firmware %d\n",
                learned, static_cast<int>(std::count(trusted.begin(), trusted.end(), true)),
                prepared.Count(TPreparedKind::Learned), prepared.Count(TPreparedKind::Filled),
                prepared.Count(TPreparedKind::Smoothed), prepared.Count(TPreparedKind::Limited),
                prepared.Count(TPreparedKind::Firmware));
    std::printf("%-36s %6s %10s %10s %10s\n", "RMS % error against the truth", "points", "firmware",
                "plain", "prepared");
    for (int s = 0; s < kSets; ++s)
        std::printf("%-36s %6d %10.3f %10.3f %10.3f\n", setNames[s], ready[s].Count,
                    firmware[s].Value(), plainRms[s].Value(), ready[s].Value());

    const double nearGain =
        plainRms[kNear].Value() > 0 ? 1 - ready[kNear].Value() / plainRms[kNear].Value() : 0;
    std::printf("untrusted next to trusted: prepared is %.1f %% closer than plain (goal >= 40 "
                "%%): %s\n",
                nearGain * 100, nearGain >= 0.4 ? "met" : "MISSED");
    std::printf("all points: prepared %.3f vs plain %.3f (goal: no worse): %s\n",
                ready[kAll].Value(), plainRms[kAll].Value(),
                ready[kAll].Value() <= plainRms[kAll].Value() ? "met" : "MISSED");
    std::printf("trusted points further from the truth than plain beyond their standard error: "
                "%d (worst by %.3f) (goal 0): %s\n",
                worseThanSe, worstExcess, worseThanSe == 0 ? "met" : "MISSED");
    return 0;
}

// How close learning comes to the simulated engine's truth (the tables orvalis-ecusim
// --truth-cte writes) on the closed-loop engine: the road drive of the demo, warm, a live-data
// answer every 0.2 s of model time, learned through the tuner's road of every sample under the
// default settings with the ECU's own firmware imported. For PCN and BCN over the trusted
// points: the firmware's and the learned RMS % error, the largest, and the share of trusted
// points whose truth lies within two standard errors (as the trust tiers show them) of the
// learned value, and the same with a standard error that counts every kept sample as
// independent ("if independent"); then the export window's prepared tables (trusted only,
// fill 1, smooth, limit 15) against the plain ones, and where the bias of the kept samples sits
// (after entering a point, after a purge, after the closed loop resumed, after a throttle move,
// off the node); then the purge and coolant conditions switched off. Prints figures; it is not
// a test.
//
//   bench_learning_accuracy [--seed N] [SECONDS...]   (180 and 600 by default)
#include "AccuracyReport.h"
#include "EcuLearningRun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {
struct TVariant {
    const char* Name;
    bool Cold; // a cold start, warming up on the road
    std::function<void(TObjSettings&)> Configure;
};

// Mean error of kept samples against the truth, by what came before them: where the bias sits.
class TBiasFinder {
public:
    explicit TBiasFinder(const TEcuEngineModel& Model) : Model(Model) {}

    void Add(const TObjLogItem& s) {
        const double t = s.CounterTime / 100.0;
        if (s.AdditRtNum != LastPoint) Entered = 0;
        LastPoint = s.AdditRtNum;
        ++Entered;
        if (s.FlagAdsorber) PurgeEnd = t;
        const bool closed = s.FlagO2Start && s.FlagO2Zone && !s.FlagFuelBlock;
        if (!closed) LoopResumed = t;
        if (std::abs(int(s.ItemDros) - int(LastDros)) >= 2) ThrottleMoved = t;
        LastDros = s.ItemDros;
        if (!s.AdditIsSave) return;
        const int i = s.AdditRtRpm, j = s.AdditRtDros;
        const double pcn = (s.ItemKoef / Model.TrueKoef(i, j) - 1) * 100;
        const double bcn = (std::nearbyint(s.ItemFlowAirCycle) / Model.TrueBcn(i, j) - 1) * 100;
        const double node = Model.GridRpm()[static_cast<size_t>(i)];
        const double next = Model.GridRpm()[static_cast<size_t>(i < 15 ? i + 1 : 14)];
        const double off = (s.ItemRPM - node) / std::abs(next - node) * 2 * (i < 15 ? 1 : -1);
        Bins[0].Add(std::min(Entered - 1, 10), pcn, bcn);
        Bins[1].Add(Since(t, PurgeEnd), pcn, bcn);
        Bins[2].Add(Since(t, LoopResumed), pcn, bcn);
        Bins[3].Add(Since(t, ThrottleMoved), pcn, bcn);
        Bins[4].Add(std::clamp(static_cast<int>(std::floor((off + 1) * 2)), 0, 3), pcn, bcn);
    }

    void Print() const {
        const char* names[5] = {"samples since entering the point (10: 10 or more)",
                                "seconds since the purge ended (0-1, 1-2, 2-3, 3-5, 5+)",
                                "seconds since the closed loop resumed (same)",
                                "seconds since the throttle moved 2 % (same)",
                                "speed off the node, quarters of the cell (below .. above)"};
        for (int b = 0; b < 5; ++b) {
            std::printf("  %s\n   ", names[b]);
            for (const TBin& c : Bins[b].Cells)
                if (c.Count)
                    std::printf(" [%d: n %d, PCN %+.2f, BCN %+.2f]",
                                static_cast<int>(&c - Bins[b].Cells), c.Count, c.Pcn / c.Count,
                                c.Bcn / c.Count);
            std::printf("\n");
        }
    }

private:
    struct TBin {
        int Count = 0;
        double Pcn = 0, Bcn = 0;
    };
    struct TBins {
        TBin Cells[11];
        void Add(int k, double pcn, double bcn) {
            TBin& c = Cells[std::clamp(k, 0, 10)];
            ++c.Count;
            c.Pcn += pcn;
            c.Bcn += bcn;
        }
    };
    static int Since(double t, double at) {
        const double d = t - at;
        return d < 1 ? 0 : d < 2 ? 1 : d < 3 ? 2 : d < 5 ? 3 : 4;
    }
    const TEcuEngineModel& Model;
    TBins Bins[5];
    int LastPoint = -1;
    int Entered = 0;
    double PurgeEnd = -100, LoopResumed = -100, ThrottleMoved = -100;
    uint8_t LastDros = 0;
};

void PrintTable(const char* Name, const TTableAccuracy& a) {
    std::printf("  %-4s %6d %11.3f %10.3f %9.2f %-6s %8.0f %% %8.0f %%\n", Name, a.Learned.Points,
                a.Firmware.Rms(), a.Learned.Rms(), a.Learned.Largest,
                a.Learned.LargestPoint < 0
                    ? "-"
                    : CtePointName(a.Learned.LargestPoint).toUtf8().constData(),
                a.Coverage() * 100, a.CoverageIfIndependent() * 100);
}

void PrintPrepared(const char* Name, const TTableAccuracy& a) {
    const TPreparedTable& p = a.Prepared;
    std::printf("  %s: learned %d, filled %d, smoothed %d, limited %d, firmware %d\n", Name,
                p.Count(TPreparedKind::Learned), p.Count(TPreparedKind::Filled),
                p.Count(TPreparedKind::Smoothed), p.Count(TPreparedKind::Limited),
                p.Count(TPreparedKind::Firmware));
    std::printf("    %-36s %6s %10s %10s %10s\n", "RMS % error against the truth", "points",
                "firmware", "plain", "prepared");
    for (int s = 0; s < kPointSetCount; ++s)
        std::printf("    %-36s %6d %10.3f %10.3f %10.3f\n", PointSetName(s), a.PreparedIn[s].Points,
                    a.FirmwareIn[s].Rms(), a.PlainIn[s].Rms(), a.PreparedIn[s].Rms());
    const double plainNear = a.PlainIn[kSetNearTrusted].Rms();
    const double gain = plainNear > 0 ? 1 - a.PreparedIn[kSetNearTrusted].Rms() / plainNear : 0;
    std::printf("    untrusted next to trusted: prepared %.1f %% closer than plain (goal >= 40 "
                "%%): %s\n",
                gain * 100, gain >= 0.4 ? "met" : "MISSED");
    std::printf("    all points: prepared %.3f vs plain %.3f (goal: no worse): %s\n",
                a.PreparedIn[kSetAll].Rms(), a.PlainIn[kSetAll].Rms(),
                a.PreparedIn[kSetAll].Rms() <= a.PlainIn[kSetAll].Rms() ? "met" : "MISSED");
    std::printf("    trusted points moved further from the truth than their standard error: %d "
                "(worst by %.3f) (goal 0): %s\n",
                a.WorseThanSe, a.WorstExcess, a.WorseThanSe == 0 ? "met" : "MISSED");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> durations;
    uint32_t seed = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--seed") == 0 && k + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++k], nullptr, 10));
            continue;
        }
        const double s = std::atof(argv[k]);
        if (!(s > 0)) {
            std::fprintf(stderr, "usage: bench_learning_accuracy [--seed N] [SECONDS...]\n");
            return 2;
        }
        durations.push_back(s);
    }
    if (durations.empty()) durations = {180, 600};

    const std::vector<TVariant> variants = {
        {"documented learning, default settings", false, nullptr},
        {"purge condition off", false, [](TObjSettings& s) { s.Control.Adsorber = false; }},
        {"cold start, documented learning", true, nullptr},
        {"cold start, coolant condition off", true,
         [](TObjSettings& s) { s.Control.TWAT = false; }},
    };

    std::printf("road drive, 5 live-data answers per second of model time, seed %u; the warm "
                "drive unless named cold (from 20 degrees, warm after 300 s)\n",
                seed);
    for (const double seconds : durations) {
        for (size_t v = 0; v < variants.size(); ++v) {
            TEcuModelOptions model;
            model.Drive = TEcuDrive::Road;
            model.Warm = !variants[v].Cold;
            model.WarmupSeconds = 300;
            model.Seed = seed;
            const TEcuEngineModel engine(model);
            TEcuLearningRun run;
            run.Seconds = seconds;
            run.Configure = variants[v].Configure;
            TBiasFinder bias(engine);
            if (v == 0) run.OnSample = [&bias](const TObjLogItem& s) { bias.Add(s); };
            QString error;
            const auto state = RunEcuLearning(engine, run, &error);
            if (!state) {
                std::fprintf(stderr, "bench_learning_accuracy: %s\n", qPrintable(error));
                return 1;
            }
            const int32_t minHit = state->GetSettings().Study.MinHit;
            const TAccuracy a = MeasureAccuracy(state->GetRtList(), minHit, EcuTruthTables(engine));
            std::printf("\n%.0f s, %s: %d points learned, %d trusted (MinHit %d)\n", seconds,
                        variants[v].Name, a.Learned, a.Trusted, minHit);
            std::printf("  %-4s %6s %11s %10s %9s %-6s %10s %10s\n", "", "points", "firmware %",
                        "learned %", "largest %", "at", "within 2 SE", "if indep.");
            PrintTable("PCN", a.Pcn);
            PrintTable("BCN", a.Bcn);
            if (v == 0) {
                PrintPrepared("prepared PCN", a.Pcn);
                PrintPrepared("prepared BCN", a.Bcn);
                std::printf("  where the bias sits: mean %% error of the kept samples\n");
                bias.Print();
            }
        }
    }
    return 0;
}

// PCN learned with a wideband controller on the simulated engine's exhaust, against the
// engine's truth: the road drive near the nodes with a person's scatter, beginning with a
// mountain pass (steady climbs near full throttle, where the ECU enriches out of its closed
// loop; orvalis-ecusim --drive pulls), a live-data answer
// every 0.2 s of model time, default settings plus the wideband, its readings through the
// protocol's parser and the tuner's gate, the delay estimated. Beside it the same drive learned
// with the narrowband alone. Per mode, over the seeds' trusted points (by the PCN tier): those
// learned mostly out of the closed loop and those in it, their count, the learned and the
// firmware's RMS % off the truth and the largest error. Prints figures; it is not a test.
//
//   bench_wideband_accuracy [--seeds N] [--delay MS] [SECONDS]
#include "EcuLearningRun.h"
#include "URtTrust.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
struct TErrors {
    int Points = 0;
    double Sum2 = 0, Firmware2 = 0, Worst = 0;
    void Add(double learned, double firmware) {
        ++Points;
        Sum2 += learned * learned;
        Firmware2 += firmware * firmware;
        Worst = std::max(Worst, std::abs(learned));
    }
    double Rms() const { return Points ? std::sqrt(Sum2 / Points) : 0; }
    double FirmwareRms() const { return Points ? std::sqrt(Firmware2 / Points) : 0; }
};

int DelayMs = -1; // the gate's delay; -1 estimated

struct TResult {
    TErrors Open, Closed;
    TErrors OpenHit; // open-loop points with MinHit samples, trusted or not
    int OpenKept = 0;
    int OpenSeen = 0, OpenValid = 0; // samples out of the closed loop, and with a valid reading
};

TResult Learn(uint32_t Seed, double Seconds, bool Wideband) {
    TEcuModelOptions o;
    o.Drive = TEcuDrive::Pulls;
    o.Warm = true;
    o.Seed = Seed;
    const TEcuEngineModel engine(o);
    TEcuLearningRun run;
    run.Seconds = Seconds;
    if (Wideband) {
        TEcuWidebandOptions w;
        w.Seed = Seed;
        run.Wideband = w;
        run.Configure = [](TObjSettings& s) { s.Wideband.DelayMs = DelayMs; };
    }
    std::array<int, kRtCount> kept{}, open{};
    TResult r;
    run.OnSample = [&](const TObjLogItem& s) {
        // Out of the closed loop: the ECU says so, or it aims at another mixture than 14.7.
        const bool outside = !(s.FlagO2Start && s.FlagO2Zone) || s.ItemALF < 14.6f;
        if (outside && s.FlagEngine && !s.FlagFuelBlock) {
            ++r.OpenSeen;
            if (s.StudyWideband) ++r.OpenValid;
        }
        if (!s.AdditIsSave) return;
        ++kept[s.AdditRtNum];
        if (outside) ++open[s.AdditRtNum], ++r.OpenKept;
    };
    QString error;
    const auto state = RunEcuLearning(engine, run, &error);
    if (!state) {
        std::fprintf(stderr, "bench_wideband_accuracy: %s\n", qPrintable(error));
        std::exit(1);
    }
    const int32_t minHit = state->GetSettings().Study.MinHit;
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = state->GetRtList().GetByNum(static_cast<uint8_t>(n));
        const double truth = engine.TruePcn(RtRpmIndex(n), RtDrosIndex(n));
        const double learned = (rt.GetPcnLog() / truth - 1) * 100;
        const double firmware = (rt.GetPcnProg() / truth - 1) * 100;
        const bool openPoint = open[static_cast<size_t>(n)] * 2 > kept[static_cast<size_t>(n)];
        if (openPoint && rt.GetHitCount() >= static_cast<uint32_t>(minHit))
            r.OpenHit.Add(learned, firmware);
        if (!RtTrusted(rt.GetHitCount(), rt.GetPcnTier(minHit))) continue;
        (open[static_cast<size_t>(n)] * 2 > kept[static_cast<size_t>(n)] ? r.Open : r.Closed)
            .Add(learned, firmware);
    }
    return r;
}

void Merge(TErrors& To, const TErrors& From) {
    To.Points += From.Points;
    To.Sum2 += From.Sum2;
    To.Firmware2 += From.Firmware2;
    To.Worst = std::max(To.Worst, From.Worst);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seeds = 3;
    double seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
            seeds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc)
            DelayMs = std::atoi(argv[++i]);
        else
            seconds = std::atof(argv[i]);
    }
    std::printf("road drive with a mountain pass, %.0f s, seeds 1-%d, default settings; PCN at "
                "trusted points, %% off "
                "the truth\n",
                seconds, seeds);
    std::printf("%-11s | %-36s | %-36s\n", "", "open loop (points, learned RMS, worst, firmware)",
                "closed loop (points, learned RMS, worst, firmware)");
    for (bool wideband : {false, true}) {
        TErrors open, closed, openHit;
        int openKept = 0, openSeen = 0, openValid = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const TResult r = Learn(static_cast<uint32_t>(seed), seconds, wideband);
            Merge(open, r.Open);
            Merge(closed, r.Closed);
            Merge(openHit, r.OpenHit);
            openKept += r.OpenKept;
            openSeen += r.OpenSeen;
            openValid += r.OpenValid;
        }
        std::printf("%-11s | %3d %6.2f %6.2f %6.2f (%5d open-loop samples kept) | %3d %6.2f "
                    "%6.2f %6.2f\n",
                    wideband ? "wideband" : "narrowband", open.Points, open.Rms(), open.Worst,
                    open.FirmwareRms(), openKept, closed.Points, closed.Rms(), closed.Worst,
                    closed.FirmwareRms());
        std::printf(
            "%-11s   out of the closed loop, fuel on: %d samples, %d with a valid reading; "
            "open-loop points with MinHit samples: %d, RMS %.2f, worst %.2f, firmware %.2f\n",
            "", openSeen, openValid, openHit.Points, openHit.Rms(), openHit.Worst,
            openHit.FirmwareRms());
    }
    return 0;
}

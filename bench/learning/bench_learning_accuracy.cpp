// How close learning comes to the simulated engine's truth (the tables orvalis-ecusim
// --truth-cte writes) on the physical closed-loop engine, a live-data answer every 0.2 s of
// model time, learned through the tuner's road of every sample under the default settings
// with the ECU's own firmware imported.
//
// The matrix (the default): every driver (on the nodes, near them with a person's scatter,
// anywhere in the cells, quick crossings, a cold start near the nodes), seeds 1-6, 180 and
// 600 s, with and without node fit. Per table, over the seeds' trusted points together: the
// firmware's, the learned and the prepared export's RMS % error ("level": the learned one about
// each drive's own mean error, which sets aside the share of the slow drifts that a whole
// drive has in common), the largest, the share whose truth lies within two standard errors,
// the sharpness (mean SE over RMS error); the table as the ECU uses it (interpolated at every
// closed-loop sample of a second drive of the same driver, another seed, in cells whose four
// corners are trusted, against the truth there); and how much closer the prepared export
// brings the untrusted points next to trusted ones.
//
// --detail SEED: the road drive of one seed in full: the figures above, the prepared tables,
// where the bias of the kept samples sits (after entering a point, after a purge, after the
// closed loop resumed, after a throttle move, off the node in speed and in throttle, by minute,
// and how long the points' visits last against how far their means are off),
// then the purge and coolant conditions switched off, and a purge vapour tail with the purge
// condition held after the flag (Study/AdsorberTail), each with how far PCN moved from the
// documented run at the points trusted in both; and the cold start, with where its bias sits
// (does the warm-up leave any in the first minutes learned?). Prints figures; it is not a test.
//
// --no-drift: the same without the engine's slow drift and the air-flow sensor's.
// --quiet-loop: an engine whose closed loop is quieter (its cycle-to-cycle noise and fast wander
// at 0.3) with the same slow drift: do the standard errors still hold when a point's own
// samples agree more closely than its visits do?
//
//   bench_learning_accuracy [--seeds N] [--detail SEED] [--no-drift] [--quiet-loop] [SECONDS...]
#include "AccuracyReport.h"
#include "AccuracyTables.h"
#include "EcuAirModel.h"
#include "EcuLearningRun.h"
#include "URtNodeFit.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {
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
        const double dNode = Model.GridDros()[static_cast<size_t>(j)];
        const double dNext = Model.GridDros()[static_cast<size_t>(j < 15 ? j + 1 : 14)];
        const double dOff = (s.ItemDros - dNode) / std::abs(dNext - dNode) * 2 * (j < 15 ? 1 : -1);
        const double bcn = (std::nearbyint(s.ItemFlowAirCycle) / Model.TrueBcn(i, j) - 1) * 100;
        const double node = Model.GridRpm()[static_cast<size_t>(i)];
        const double next = Model.GridRpm()[static_cast<size_t>(i < 15 ? i + 1 : 14)];
        const double off = (s.ItemRPM - node) / std::abs(next - node) * 2 * (i < 15 ? 1 : -1);
        Bins[0].Add(std::min(Entered - 1, 10), pcn, bcn);
        Bins[1].Add(Since(t, PurgeEnd), pcn, bcn);
        Bins[2].Add(Since(t, LoopResumed), pcn, bcn);
        Bins[3].Add(Since(t, ThrottleMoved), pcn, bcn);
        Bins[4].Add(std::clamp(static_cast<int>(std::floor((off + 1) * 2)), 0, 3), pcn, bcn);
        Bins[5].Add(std::clamp(static_cast<int>(std::floor((dOff + 1) * 2)), 0, 3), pcn, bcn);
        Bins[6].Add(static_cast<int>(t / 60), pcn, bcn);
    }

    void Print() const {
        const char* names[kBins] = {
            "samples since entering the point (10: 10 or more)",
            "seconds since the purge ended (0-1, 1-2, 2-3, 3-5, 5+): the purge tail",
            "seconds since the closed loop resumed (same)",
            "seconds since the throttle moved 2 % (same)",
            "speed off the node, quarters of the cell (below .. above): position",
            "throttle off the node, quarters of the cell (below .. above): position",
            "minute of the drive: the slow drift of the engine and the air-flow sensor"};
        for (int b = 0; b < kBins; ++b) {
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
    static constexpr int kBins = 7;
    const TEcuEngineModel& Model;
    TBins Bins[kBins];
    int LastPoint = -1;
    int Entered = 0;
    double PurgeEnd = -100, LoopResumed = -100, ThrottleMoved = -100;
    uint8_t LastDros = 0;
};

// What one drive can tell of the drift between a point's visits: how long its visits last (in
// 5-s stretches, kSpreadWindow), how far apart its stretch means are at lags of 5-60 s within
// a visit (the drift seen inside one), and, against the truth, how far off a visit's mean is
// next to the spread of its own samples.
class TVisitFinder {
public:
    explicit TVisitFinder(const TEcuEngineModel& Model) : Model(Model) {}

    void Add(const TObjLogItem& s) {
        if (!s.AdditIsSave) return;
        const double t = s.CounterTime / 100.0;
        TPoint& p = Points[s.AdditRtNum];
        if (p.Visits.empty() || t - p.Last > kVisitGap / 100.0) {
            p.Visits.emplace_back();
            p.Start = t;
        }
        p.Last = t;
        std::vector<TStretch>& v = p.Visits.back();
        const size_t k = static_cast<size_t>((t - p.Start) / (kSpreadWindow / 100.0));
        if (v.size() <= k) v.resize(k + 1);
        v[k].Add(s.ItemKoef, s.ItemKoef / Model.TrueKoef(s.AdditRtRpm, s.AdditRtDros) - 1);
    }

    void Print() const {
        constexpr size_t kLags = 12;
        double semi[kLags + 1] = {};
        int pairs[kLags + 1] = {};
        int lengths[4] = {}; // 1, 2, 3, 4+ stretches
        double error2 = 0, within = 0;
        int visits = 0, spreads = 0;
        for (const auto& point : Points)
            for (const std::vector<TStretch>& v : point.second.Visits) {
                TStretch all;
                for (const TStretch& c : v)
                    all.Join(c);
                if (all.N == 0) continue;
                ++visits;
                ++lengths[std::min<size_t>(v.size(), 4) - 1];
                error2 += std::pow(all.Error / all.N, 2);
                if (all.N > 1) {
                    within += (all.Sum2 - all.Sum * all.Sum / all.N) / (all.N - 1);
                    ++spreads;
                }
                for (size_t i = 0; i < v.size(); ++i)
                    for (size_t j = i + 1; j < v.size() && j - i <= kLags; ++j) {
                        if (v[i].N < 3 || v[j].N < 3) continue;
                        semi[j - i] += std::pow(v[i].Sum / v[i].N - v[j].Sum / v[j].N, 2) / 2;
                        ++pairs[j - i];
                    }
            }
        if (!visits) return;
        std::printf("  visits of the points (PCN): %d, lasting 1 / 2 / 3 / 4+ stretches of 5 s: "
                    "%d / %d / %d / %d; a visit's mean off the truth: RMS %.2f %%, its samples' "
                    "own spread: %.2f %%\n   stretch means apart within a visit (lag: RMS %%, "
                    "pairs):",
                    visits, lengths[0], lengths[1], lengths[2], lengths[3],
                    std::sqrt(error2 / visits) * 100,
                    std::sqrt(within / std::max(spreads, 1)) * 100);
        for (size_t k = 1; k <= kLags; ++k)
            if (pairs[k])
                std::printf(" [%zu s: %.2f, %d]", k * 5, std::sqrt(semi[k] / pairs[k]) * 100,
                            pairs[k]);
        std::printf("\n");
    }

private:
    struct TStretch {
        double Sum = 0, Sum2 = 0, Error = 0;
        int N = 0;
        void Add(double Koef, double Err) {
            Sum += Koef;
            Sum2 += Koef * Koef;
            Error += Err;
            ++N;
        }
        void Join(const TStretch& o) {
            Sum += o.Sum;
            Sum2 += o.Sum2;
            Error += o.Error;
            N += o.N;
        }
    };
    struct TPoint {
        double Start = 0, Last = 0;
        std::vector<std::vector<TStretch>> Visits;
    };
    const TEcuEngineModel& Model;
    std::map<int, TPoint> Points;
};

constexpr double kAnswerSeconds = 0.2;

struct TDriver {
    const char* Name;
    TEcuDrive Drive;
    bool Cold;
};
const TDriver kDrivers[] = {{"on-node road", TEcuDrive::Road, false},
                            {"near-node road", TEcuDrive::NearNode, false},
                            {"free road", TEcuDrive::FreeRoad, false},
                            {"quick crossings", TEcuDrive::Quick, false},
                            {"cold start, near-node", TEcuDrive::NearNode, true}};

// --no-drift: the engine without its slow drift and the air-flow sensor's, to see what of the
// error is that drift.
bool gNoDrift = false;
// --quiet-loop: the closed loop's own noise at this share.
double gLoopNoise = 1;

TEcuModelOptions ModelOf(const TDriver& d, uint32_t Seed) {
    TEcuModelOptions o;
    o.Drive = d.Drive;
    o.Warm = !d.Cold;
    o.WarmupSeconds = 300;
    o.Seed = Seed;
    o.SlowDrift = !gNoDrift;
    o.LoopNoise = gLoopNoise;
    return o;
}

// Where the ECU reads its tables in closed loop on a drive: speed and throttle per sample.
struct TPlace {
    double Rpm, Throttle;
};
std::vector<TPlace> ClosedLoopPlaces(const TEcuEngineModel& Model, double Seconds) {
    std::vector<TPlace> out;
    for (double t = kAnswerSeconds; t <= Seconds; t += kAnswerSeconds) {
        const TEcuEngineState s = Model.StateAt(t);
        if (s.ClosedLoop) out.push_back({s.Rpm, s.Throttle});
    }
    return out;
}

double GridPos(const std::array<int32_t, 16>& g, double v) {
    if (v <= g[0]) return 0;
    if (v >= g[15]) return 15;
    for (size_t i = 0; i < 15; ++i)
        if (v <= g[i + 1]) return static_cast<double>(i) + (v - g[i]) / (g[i + 1] - g[i]);
    return 15;
}

// The four nodes around a place and their bilinear weights, as the ECU reads a table.
struct TCell {
    int Nodes[4];
    double Weights[4];
};
TCell CellAt(const std::array<int32_t, 16>& Rpm, const std::array<int32_t, 16>& Dros, double AtRpm,
             double AtThrottle) {
    const double x = GridPos(Rpm, AtRpm), y = GridPos(Dros, AtThrottle);
    const int i0 = std::min(static_cast<int>(x), 14), j0 = std::min(static_cast<int>(y), 14);
    const double fx = x - i0, fy = y - j0;
    return {{RtNumOf(i0, j0), RtNumOf(i0 + 1, j0), RtNumOf(i0, j0 + 1), RtNumOf(i0 + 1, j0 + 1)},
            {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy}};
}

// A table as the ECU uses it, against the truth at each place in a cell whose four corners are
// trusted.
void AddUsed(const std::array<bool, kRtCount>& Trusted, const std::array<double, kRtCount>& Values,
             bool Bcn, const TEcuEngineModel& Model, const std::vector<TPlace>& Places,
             TTableError& Out) {
    for (const TPlace& p : Places) {
        const TCell cell = CellAt(Model.GridRpm(), Model.GridDros(), p.Rpm, p.Throttle);
        bool all = true;
        double v = 0;
        for (int c = 0; c < 4; ++c) {
            const auto k = static_cast<size_t>(cell.Nodes[c]);
            all = all && Trusted[k];
            v += cell.Weights[c] * Values[k];
        }
        if (all)
            Out.Add(-1, v,
                    Bcn ? Model.TrueAirAt(p.Rpm, p.Throttle) : Model.TruePcnAt(p.Rpm, p.Throttle));
    }
}

// The learned table as the ECU uses it, against the truth at each place in a cell whose four
// corners are trusted: the sums of squared % errors.
struct TAsUsed {
    TTableError Learned, Firmware;
};
void AddAsUsed(const TObjRtList& Points, int32_t MinHit, bool Bcn, const TEcuEngineModel& Model,
               const std::vector<TPlace>& Places, TAsUsed& Out) {
    std::array<bool, kRtCount> trusted{};
    std::array<double, kRtCount> learned{}, firmware{};
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = Points.GetByNum(static_cast<uint8_t>(n));
        const TRtTier tier = Bcn ? rt.GetTier(MinHit) : rt.GetPcnTier(MinHit);
        trusted[static_cast<size_t>(n)] = RtTrusted(rt.GetHitCount(), tier);
        learned[static_cast<size_t>(n)] = Bcn ? rt.GetBcnLog() : rt.GetPcnLog();
        firmware[static_cast<size_t>(n)] = Bcn ? rt.GetBcnProg() : rt.GetPcnProg();
    }
    AddUsed(trusted, learned, Bcn, Model, Places, Out.Learned);
    AddUsed(trusted, firmware, Bcn, Model, Places, Out.Firmware);
}

// The bilinear least-squares fit of the BCN: the node values that the kept samples, each read
// as the ECU reads the table (bilinearly from the four nodes around it), match best, pulled
// toward the node-fit value (the firmware's where a node has none) as much as kPull samples
// would. Measured here against node fit before it goes into the tuner.
constexpr double kPull = 3;
std::array<double, kRtCount> LeastSquaresBcn(const TObjRtList& Points) {
    const TObjRtList carried = NodeFitted(Points);
    std::array<int32_t, 16> rpm{}, dros{};
    for (int i = 0; i < 16; ++i) {
        rpm[static_cast<size_t>(i)] = Points.GetByNum(static_cast<uint8_t>(RtNumOf(i, 0))).RtRpm;
        dros[static_cast<size_t>(i)] = Points.GetByNum(static_cast<uint8_t>(RtNumOf(0, i))).RtDros;
    }
    std::vector<double> m(kRtCount * kRtCount, 0.0), v(kRtCount, 0.0);
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& c = carried.GetByNum(static_cast<uint8_t>(n));
        const double target = c.GetHitCount() ? c.GetBcnLog() : c.GetBcnProg();
        m[static_cast<size_t>(n * kRtCount + n)] += kPull;
        v[static_cast<size_t>(n)] += kPull * target;
    }
    for (const TObjRt& rt : Points.Items)
        for (const TObjLogItem& s : rt.LogList) {
            const TCell cell = CellAt(rpm, dros, s.ItemRPM, s.ItemDros);
            const int* c = cell.Nodes;
            const double* w = cell.Weights;
            for (int a = 0; a < 4; ++a) {
                v[static_cast<size_t>(c[a])] += w[a] * std::nearbyint(s.ItemFlowAirCycle);
                for (int b = 0; b < 4; ++b)
                    m[static_cast<size_t>(c[a] * kRtCount + c[b])] += w[a] * w[b];
            }
        }
    // Symmetric and positive definite: Gaussian elimination needs no pivoting.
    for (int k = 0; k < kRtCount; ++k)
        for (int r = k + 1; r < kRtCount; ++r) {
            const double f =
                m[static_cast<size_t>(r * kRtCount + k)] / m[static_cast<size_t>(k * kRtCount + k)];
            if (f == 0) continue;
            for (int col = k; col < kRtCount; ++col)
                m[static_cast<size_t>(r * kRtCount + col)] -=
                    f * m[static_cast<size_t>(k * kRtCount + col)];
            v[static_cast<size_t>(r)] -= f * v[static_cast<size_t>(k)];
        }
    std::array<double, kRtCount> b{};
    for (int k = kRtCount - 1; k >= 0; --k) {
        double sum = v[static_cast<size_t>(k)];
        for (int col = k + 1; col < kRtCount; ++col)
            sum -= m[static_cast<size_t>(k * kRtCount + col)] * b[static_cast<size_t>(col)];
        b[static_cast<size_t>(k)] = sum / m[static_cast<size_t>(k * kRtCount + k)];
    }
    return b;
}

// The least-squares BCN at the node-fit trusted nodes and as used, beside node fit's.
struct TLeastSquares {
    TTableError AtNodes, FitAtNodes;
    TAsUsed Used, FitUsed;
};
void AddLeastSquares(const TObjRtList& Points, int32_t MinHit, const TEcuEngineModel& Model,
                     const std::vector<TPlace>& Places, TLeastSquares& Out) {
    const std::array<double, kRtCount> ls = LeastSquaresBcn(Points);
    const TObjRtList carried = NodeFitted(Points);
    std::array<bool, kRtCount> trusted{};
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = carried.GetByNum(static_cast<uint8_t>(n));
        const size_t sn = static_cast<size_t>(n);
        trusted[sn] = RtTrusted(rt.GetHitCount(), rt.GetTier(MinHit));
        if (!trusted[sn]) continue;
        const double truth = Model.TrueBcn(RtRpmIndex(n), RtDrosIndex(n));
        Out.AtNodes.Add(n, ls[sn], truth);
        Out.FitAtNodes.Add(n, rt.GetBcnLog(), truth);
    }
    std::array<double, kRtCount> fit{};
    for (int n = 0; n < kRtCount; ++n)
        fit[static_cast<size_t>(n)] = carried.GetByNum(static_cast<uint8_t>(n)).GetBcnLog();
    AddUsed(trusted, ls, true, Model, Places, Out.Used.Learned);
    AddUsed(trusted, fit, true, Model, Places, Out.FitUsed.Learned);
}

// One table's figures over several seeds together.
struct TPooled {
    TTableError Firmware, Learned, Prepared;
    int Within = 0;
    double SumRelSe = 0;
    // The learned table's squared errors about each drive's own mean error: what is left when
    // the level the whole drive shares (the slow drifts' mean over it, which nothing inside
    // one drive can tell from the truth) is set aside.
    double AboutLevel = 0;
    TTableError PlainNear, PreparedNear;
    TAsUsed Used;

    void Add(const TTableAccuracy& a) {
        auto merge = [](TTableError& to, const TTableError& e) {
            to.Points += e.Points;
            to.SumSquares += e.SumSquares;
            if (std::abs(e.Largest) > std::abs(to.Largest)) {
                to.Largest = e.Largest;
                to.LargestPoint = e.LargestPoint;
            }
        };
        merge(Firmware, a.Firmware);
        merge(Learned, a.Learned);
        merge(Prepared, a.PreparedIn[kSetTrusted]);
        merge(PlainNear, a.PlainIn[kSetNearTrusted]);
        merge(PreparedNear, a.PreparedIn[kSetNearTrusted]);
        Within += a.WithinTwoSe;
        SumRelSe += a.SumRelSe;
        if (a.Learned.Points > 0)
            AboutLevel += a.Learned.SumSquares - a.Learned.Sum * a.Learned.Sum / a.Learned.Points;
    }
    void Print(const char* Name) const {
        const double rms = Learned.Rms();
        const double nearGain =
            PlainNear.Rms() > 0 ? (1 - PreparedNear.Rms() / PlainNear.Rms()) * 100 : 0;
        const double level =
            Learned.Points ? std::sqrt(std::max(0.0, AboutLevel) / Learned.Points) : 0.0;
        std::printf("    %-3s %6d %9.2f %8.2f %6.2f %9.2f %8.2f %8.0f %% %6.2f %9.2f %6.2f %7d "
                    "%7.2f -> %5.2f (%+.0f %%)\n",
                    Name, Learned.Points, Firmware.Rms(), rms, level, Prepared.Rms(),
                    Learned.Largest, Learned.Points ? 100.0 * Within / Learned.Points : 0.0,
                    Learned.Points && rms > 0 ? SumRelSe / Learned.Points / rms : 0.0,
                    Used.Firmware.Rms(), Used.Learned.Rms(), Used.Learned.Points, PlainNear.Rms(),
                    PreparedNear.Rms(), -nearGain);
    }
};

void PrintMatrixHeader() {
    std::printf("    %-3s %6s %9s %8s %6s %9s %8s %10s %6s %9s %6s %7s %s\n", "", "nodes",
                "firmware", "learned", "level", "prepared", "largest", "in 2 SE", "sharp",
                "used: fw", "learn", "samples", "untrusted next to trusted: plain -> prepared");
}

// The run learned, or null after saying why.
std::unique_ptr<TTunerState> Learn(const TEcuEngineModel& Engine, const TEcuLearningRun& Run) {
    QString error;
    auto state = RunEcuLearning(Engine, Run, &error);
    if (!state) std::fprintf(stderr, "bench_learning_accuracy: %s\n", qPrintable(error));
    return state;
}

int RunMatrix(int Seeds, const std::vector<double>& Durations) {
    std::printf("trusted nodes of seeds 1-%d together, RMS %% off the truth; \"used\": the "
                "tables interpolated at every closed-loop sample of a second drive (seed + 100) "
                "in cells with four trusted corners\n",
                Seeds);
    for (const TDriver& d : kDrivers)
        for (const double seconds : Durations) {
            TPooled pooled[2][2]; // [node fit][table: 0 PCN, 1 BCN]
            TLeastSquares leastSquares;
            int trusted[2] = {0, 0}, learned = 0;
            for (int seed = 1; seed <= Seeds; ++seed) {
                const TEcuEngineModel engine(ModelOf(d, static_cast<uint32_t>(seed)));
                const TEcuEngineModel second(ModelOf(d, static_cast<uint32_t>(seed + 100)));
                const std::vector<TPlace> places = ClosedLoopPlaces(second, 600);
                TEcuLearningRun run;
                run.Seconds = seconds;
                const auto state = Learn(engine, run);
                if (!state) return 1;
                const int32_t minHit = state->GetSettings().Study.MinHit;
                const TTablePair truth = EcuTruthTables(engine);
                for (int fit = 0; fit < 2; ++fit) {
                    const TObjRtList points =
                        fit ? NodeFitted(state->GetRtList()) : state->GetRtList();
                    const TAccuracy a = MeasureAccuracy(points, minHit, truth);
                    learned += fit ? 0 : a.Learned;
                    trusted[fit] += a.Trusted;
                    pooled[fit][0].Add(a.Pcn);
                    pooled[fit][1].Add(a.Bcn);
                    AddAsUsed(points, minHit, false, engine, places, pooled[fit][0].Used);
                    AddAsUsed(points, minHit, true, engine, places, pooled[fit][1].Used);
                }
                AddLeastSquares(state->GetRtList(), minHit, engine, places, leastSquares);
            }
            for (int fit = 0; fit < 2; ++fit) {
                std::printf("\n%s, %.0f s, %s: %d points learned, %d trusted (BCN rule)\n", d.Name,
                            seconds, fit ? "node fit" : "documented learning", learned,
                            trusted[fit]);
                PrintMatrixHeader();
                pooled[fit][0].Print("PCN");
                pooled[fit][1].Print("BCN");
            }
            std::printf("  BCN by bilinear least squares (pulled toward node fit by %.0f "
                        "samples), at node fit's trusted nodes: %.2f %% (node fit %.2f %%); as "
                        "used: %.2f %% (node fit %.2f %%) over %d samples\n",
                        kPull, leastSquares.AtNodes.Rms(), leastSquares.FitAtNodes.Rms(),
                        leastSquares.Used.Learned.Rms(), leastSquares.FitUsed.Learned.Rms(),
                        leastSquares.Used.Learned.Points);
            std::fflush(stdout);
        }
    return 0;
}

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

int RunDetail(uint32_t seed, const std::vector<double>& durations) {
    struct TVariant {
        const char* Name;
        bool Cold; // a cold start, warming up on the road
        double PurgeTail;
        std::function<void(TObjSettings&)> Configure;
    };
    const std::vector<TVariant> variants = {
        {"documented learning, default settings", false, 0, nullptr},
        {"purge condition off", false, 0, [](TObjSettings& s) { s.Control.Adsorber = false; }},
        {"purge vapour tail of 5 s", false, 5, nullptr},
        {"purge vapour tail of 5 s, purge condition held 5 s", false, 5,
         [](TObjSettings& s) { s.Study.AdsorberTail = 5; }},
        {"purge vapour tail of 5 s, purge condition held 10 s", false, 5,
         [](TObjSettings& s) { s.Study.AdsorberTail = 10; }},
        {"no vapour tail, purge condition held 10 s", false, 0,
         [](TObjSettings& s) { s.Study.AdsorberTail = 10; }},
        {"cold start, documented learning", true, 0, nullptr},
        {"cold start, coolant condition off", true, 0,
         [](TObjSettings& s) { s.Control.TWAT = false; }},
    };
    std::printf("near-node road drive, 5 live-data answers per second of model time, seed %u; "
                "the warm drive unless named cold (from 20 degrees, warm after 300 s)\n",
                seed);
    for (const double seconds : durations) {
        // The documented run's learned PCN, to see what a vapour tail alone moves.
        TTablePair base;
        std::array<bool, kRtCount> baseTrusted{};
        for (size_t v = 0; v < variants.size(); ++v) {
            TEcuModelOptions model = ModelOf(kDrivers[1], seed);
            model.Warm = !variants[v].Cold;
            model.PurgeTailSeconds = variants[v].PurgeTail;
            const TEcuEngineModel engine(model);
            TEcuLearningRun run;
            run.Seconds = seconds;
            run.Configure = variants[v].Configure;
            TBiasFinder bias(engine);
            TVisitFinder visits(engine);
            const bool showBias =
                v == 0 || variants[v].PurgeTail > 0 || (variants[v].Cold && !variants[v].Configure);
            if (showBias)
                run.OnSample = [&bias, &visits](const TObjLogItem& s) {
                    bias.Add(s);
                    visits.Add(s);
                };
            const auto state = Learn(engine, run);
            if (!state) return 1;
            const int32_t minHit = state->GetSettings().Study.MinHit;
            const TAccuracy a = MeasureAccuracy(state->GetRtList(), minHit, EcuTruthTables(engine));
            const TRtDrift drift = state->GetRtList().Drift();
            int repeats = 0;
            for (const TObjRt& rt : state->GetRtList().Items)
                repeats += rt.Spread.Visits > 1 ? static_cast<int>(rt.Spread.Visits) - 1 : 0;
            std::printf("\n%.0f s, %s: %d points learned, %d trusted (MinHit %d), session drift "
                        "between visits (%d repeat visits): %s BCN %.2f %%, coefficient %.4f\n",
                        seconds, variants[v].Name, a.Learned, a.Trusted, minHit, repeats,
                        drift.Known ? "known," : "unknown (too few),", std::sqrt(drift.Bcn) * 100,
                        std::sqrt(drift.Koef));
            std::printf("  %-4s %6s %11s %10s %9s %-6s %10s %10s\n", "", "points", "firmware %",
                        "learned %", "largest %", "at", "within 2 SE", "if indep.");
            PrintTable("PCN", a.Pcn);
            PrintTable("BCN", a.Bcn);
            const TObjRtList& points = state->GetRtList();
            if (v == 0) {
                base = LearnedTables(points);
                for (int n = 0; n < kRtCount; ++n) {
                    const TObjRt& rt = points.GetByNum(static_cast<uint8_t>(n));
                    baseTrusted[static_cast<size_t>(n)] =
                        RtTrusted(rt.GetHitCount(), rt.GetTier(minHit));
                }
            } else if (!variants[v].Cold) {
                // PCN moved from the documented run at the points trusted in both.
                const TTablePair learned = LearnedTables(points);
                const TTablePair truth = EcuTruthTables(engine);
                TTableError moved;
                double mean = 0;
                for (int n = 0; n < kRtCount; ++n) {
                    const size_t k = static_cast<size_t>(n);
                    const TObjRt& rt = points.GetByNum(static_cast<uint8_t>(n));
                    if (!baseTrusted[k] || !RtTrusted(rt.GetHitCount(), rt.GetTier(minHit)))
                        continue;
                    moved.Add(n, truth.Pcn[k] + learned.Pcn[k] - base.Pcn[k], truth.Pcn[k]);
                    mean += (learned.Pcn[k] - base.Pcn[k]) / truth.Pcn[k] * 100;
                }
                if (moved.Points)
                    std::printf("  PCN moved from the documented run at %d points trusted in both: "
                                "RMS %.3f %%, mean %+.3f %%\n",
                                moved.Points, moved.Rms(), mean / moved.Points);
            }
            if (v == 0) {
                PrintPrepared("prepared PCN", a.Pcn);
                PrintPrepared("prepared BCN", a.Bcn);
            }
            if (showBias) {
                std::printf("  where the bias sits: mean %% error of the kept samples\n");
                bias.Print();
                visits.Print();
            }
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> durations;
    int seeds = 6;
    long detail = -1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--seeds") == 0 && k + 1 < argc) {
            seeds = std::atoi(argv[++k]);
            continue;
        }
        if (std::strcmp(argv[k], "--no-drift") == 0) {
            gNoDrift = true;
            continue;
        }
        if (std::strcmp(argv[k], "--quiet-loop") == 0) {
            gLoopNoise = 0.3;
            continue;
        }
        if (std::strcmp(argv[k], "--detail") == 0 && k + 1 < argc) {
            detail = std::strtol(argv[++k], nullptr, 10);
            continue;
        }
        const double s = std::atof(argv[k]);
        if (!(s > 0) || seeds < 1) {
            std::fprintf(stderr, "usage: bench_learning_accuracy [--seeds N] [--detail SEED] "
                                 "[--no-drift] [--quiet-loop] [SECONDS...]\n");
            return 2;
        }
        durations.push_back(s);
    }
    if (durations.empty()) durations = {180, 600};
    if (detail >= 0) return RunDetail(static_cast<uint32_t>(detail), durations);
    return RunMatrix(seeds, durations);
}

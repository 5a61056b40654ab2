#include "EcuEngineModel.h"

#include "TextCodec.h"
#include "UCteExport.h"
#include "UGridGeometry.h"
#include "UObjCtpProgram.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kLegOrder[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
constexpr double kOverrunSeconds = 3.0;
constexpr double kIdleSeconds = 2.0;
constexpr double kCrankSeconds = 1.0;
constexpr double kWarmIdle = 850;
constexpr double kColdIdle = 1100;
constexpr double kO2HalfPeriod = 0.35;
constexpr double kPurgePeriod = 45;
constexpr double kPurgeOn = 8;

// Position of a value on a grid as a fractional index, clamped to the grid.
double GridPosition(const std::array<int32_t, 16>& grid, double v) {
    if (v <= grid[0]) return 0;
    if (v >= grid[15]) return 15;
    for (int i = 0; i < 15; ++i)
        if (v <= grid[static_cast<size_t>(i + 1)])
            return i + (v - grid[static_cast<size_t>(i)]) /
                           (grid[static_cast<size_t>(i + 1)] - grid[static_cast<size_t>(i)]);
    return 15;
}

// How far the firmware the ECU runs on misses the engine's true filling: rich (more filling
// assumed than there is) at low load, lean at high load, 5.5 to 11 %, rippling a little with
// speed.
double FirmwareError(int RpmIndex, int DrosIndex) {
    const double load = DrosIndex <= 7 ? 0.065 + 0.035 * (7 - DrosIndex) / 7.0
                                       : -(0.065 + 0.035 * (DrosIndex - 8) / 7.0);
    return load + (load > 0 ? 0.01 : -0.01) * std::sin(0.8 * RpmIndex);
}

// Road speed per engine speed in each gear (0: stopped), km/h per 1000 rpm.
constexpr double kKmhPer1000[6] = {0, 8, 14.5, 21, 28, 35};

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

void PutWord(std::vector<uint8_t>& b, size_t at, double v) {
    const auto w = static_cast<uint16_t>(std::clamp(std::nearbyint(v), 0.0, 65535.0));
    b[at] = static_cast<uint8_t>(w & 0xFF);
    b[at + 1] = static_cast<uint8_t>(w >> 8);
}
} // namespace

TEcuEngineModel::TEcuEngineModel(const TEcuModelOptions& Options) : Options(Options) {
    const TObjCtpProgram defaults;
    Rpm = defaults.ValueRPM;
    Dros = defaults.ValueDros;
    FirmwareTables.StepRpm = defaults.ValueStepRPM;
    FirmwareTables.Rpm = Rpm;
    FirmwareTables.Dros = Dros;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const size_t point = static_cast<size_t>(RtNumOf(i, j));
            const size_t stored = static_cast<size_t>(CtpTableIndex(i, j));
            const double shape = 1 + 0.08 * std::sin(0.7 * i + 0.3) * std::cos(0.45 * j);
            Bcn[point] = static_cast<int>(
                std::clamp(std::nearbyint(defaults.ValueBCN[stored] * shape), 1.0, 680.0));
            const double error = FirmwareError(i, j);
            FirmwareTables.BcnBytes[stored] = ClampByte(Bcn[point] * (1 + error) * 3 / 8);
            FirmwareTables.PcnBytes[stored] = ClampByte(defaults.ValuePCN[stored] * 128);
            FwPcn[point] = FirmwareTables.PcnBytes[stored] / 128.0;
            // The closed loop takes back what the firmware's error puts in: the ECU injects
            // for the filling its table holds, the engine burns what it takes in.
            Ratio[point] = Bcn[point] / (FirmwareTables.BcnBytes[stored] * 8.0 / 3.0);
            Koef[point] = ClampByte(256 * Ratio[point] - 128);
        }
}

TEcuEngineModel::~TEcuEngineModel() = default;

int TEcuEngineModel::FirmwareBcn(int RpmIndex, int DrosIndex) const {
    const uint8_t b =
        FirmwareTables.BcnBytes[static_cast<size_t>(CtpTableIndex(RpmIndex, DrosIndex))];
    return static_cast<int>(std::nearbyint(b * 8.0 / 3.0));
}

double TEcuEngineModel::FirmwarePcn(int RpmIndex, int DrosIndex) const {
    return FwPcn[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

std::vector<uint8_t> TEcuEngineModel::FirmwareImage() const {
    std::vector<uint8_t> image;
    BuildFirmwareImage(FirmwareTables, image); // the default grid always fits
    return image;
}

bool TEcuEngineModel::WriteFirmwareImage(const QString& Path, QString* Error) const {
    const std::vector<uint8_t> image = FirmwareImage();
    const QByteArray bytes(reinterpret_cast<const char*>(image.data()),
                           static_cast<qsizetype>(image.size()));
    QFile present(Path);
    if (present.open(QIODevice::ReadOnly) && present.size() == bytes.size() &&
        present.readAll() == bytes)
        return true;
    present.close();
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (Error) *Error = f.errorString();
        return false;
    }
    return true;
}

int TEcuEngineModel::TrueBcn(int RpmIndex, int DrosIndex) const {
    return Bcn[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

double TEcuEngineModel::TrueKoef(int RpmIndex, int DrosIndex) const {
    return Ratio[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

double TEcuEngineModel::TruePcn(int RpmIndex, int DrosIndex) const {
    return FwPcn[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))] * TrueKoef(RpmIndex, DrosIndex);
}

double TEcuEngineModel::WarmupEnd() const {
    return Options.Warm || Options.Drive == TEcuDrive::Road ? kCrankSeconds : CoolantEnd();
}

double TEcuEngineModel::CoolantEnd() const {
    return kCrankSeconds + Options.WarmupSeconds;
}

double TEcuEngineModel::LegSeconds() const {
    return 16 * (Options.RampSeconds + Options.DwellSeconds) + kOverrunSeconds + kIdleSeconds;
}

double TEcuEngineModel::SweepSeconds() const {
    return 16 * LegSeconds();
}

double TEcuEngineModel::Noise(double Seconds, int Channel) const {
    // A cheap deterministic hash of time slot, channel and seed, in -1..1.
    uint64_t x = static_cast<uint64_t>(std::floor(Seconds * 20)) * 0x9E3779B97F4A7C15ull;
    x ^= (static_cast<uint64_t>(Channel) + 1) * 0xC2B2AE3D27D4EB4Full;
    x ^= static_cast<uint64_t>(Options.Seed) * 0x165667B19E3779F9ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

namespace {
// A table of the 16 x 16 grid read between its nodes, at grid positions x (speed) and y (throttle).
template <class TAt> double Bilinear(double x, double y, TAt at) {
    const int i0 = std::min(static_cast<int>(x), 14);
    const int j0 = std::min(static_cast<int>(y), 14);
    const double fx = x - i0;
    const double fy = y - j0;
    return at(i0, j0) * (1 - fx) * (1 - fy) + at(i0 + 1, j0) * fx * (1 - fy) +
           at(i0, j0 + 1) * (1 - fx) * fy + at(i0 + 1, j0 + 1) * fx * fy;
}
} // namespace

double TEcuEngineModel::AirAt(double rpm, double throttle) const {
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle),
                    [this](int i, int j) { return static_cast<double>(TrueBcn(i, j)); });
}

uint8_t TEcuEngineModel::KoefAt(double rpm, double throttle) const {
    const int i = static_cast<int>(std::nearbyint(GridPosition(Rpm, rpm)));
    const int j = static_cast<int>(std::nearbyint(GridPosition(Dros, throttle)));
    return Koef[static_cast<size_t>(RtNumOf(i, j))];
}

double TEcuEngineModel::FirmwareAirAt(double rpm, double throttle) const {
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle), [this](int i, int j) {
        return FirmwareTables.BcnBytes[static_cast<size_t>(CtpTableIndex(i, j))] * 8.0 / 3.0;
    });
}

TEcuEngineState TEcuEngineModel::StateAt(double t) const {
    TEcuEngineState s = IdealStateAt(t);
    if (!Options.Ideal) ApplyClosedLoop(std::max(t, 0.0), s);
    return s;
}

TEcuEngineState TEcuEngineModel::IdealStateAt(double t) const {
    TEcuEngineState s;
    t = std::max(t, 0.0);
    const double warmEnd = WarmupEnd();

    // Coolant: a linear warm-up (at idle before the sweep, on the way on the road), then the
    // thermostat holds it.
    if (Options.Warm)
        s.Twat = 90;
    else if (t < CoolantEnd())
        s.Twat = std::min(85.0, Options.StartTwat + (85 - Options.StartTwat) *
                                                        std::max(0.0, t - kCrankSeconds) /
                                                        std::max(Options.WarmupSeconds, 1e-9));
    else
        s.Twat = std::min(90.0, 85 + (t - CoolantEnd()) / 20);
    s.Tair = 25 + 3 * Noise(t / 10, 7);

    if (t < kCrankSeconds) {
        s.Running = false;
        s.AlfRaw = 128;
        return s;
    }
    s.Running = true;
    s.O2Heat = true;
    s.O2Ready = t >= kCrankSeconds + (Options.Warm ? 1.0 : 20.0);

    const double idleRpm =
        kColdIdle - (kColdIdle - kWarmIdle) * std::clamp((s.Twat - 20) / 60, 0.0, 1.0);
    if (t < warmEnd) {
        s.Rpm = idleRpm + 10 * Noise(t, 1);
        s.Throttle = 0;
    } else if (Options.Drive == TEcuDrive::Road) {
        RoadAt(t, idleRpm, s);
    } else {
        const double inSweep = std::fmod(t - warmEnd, SweepSeconds());
        const int leg = static_cast<int>(inSweep / LegSeconds());
        const double inLeg = inSweep - leg * LegSeconds();
        const int j = kLegOrder[leg];
        const double step = Options.RampSeconds + Options.DwellSeconds;
        if (inLeg < 16 * step) {
            const int i = static_cast<int>(inLeg / step);
            const double inStep = inLeg - i * step;
            const double target = Rpm[static_cast<size_t>(i)];
            if (inStep < Options.RampSeconds) {
                const double from = i == 0 ? idleRpm : Rpm[static_cast<size_t>(i - 1)];
                s.Rpm = from + (target - from) * inStep / Options.RampSeconds;
                s.Throttle = Dros[static_cast<size_t>(j)];
            } else {
                // Hold the node with a little wobble that stays well inside its radius.
                const double below = i > 0 ? target - Rpm[static_cast<size_t>(i - 1)] : 120;
                const double above = i < 15 ? Rpm[static_cast<size_t>(i + 1)] - target : 120;
                s.Rpm = target + 0.12 * std::min(below, above) * Noise(t, 2);
                const double dBelow =
                    j > 0 ? Dros[static_cast<size_t>(j)] - Dros[static_cast<size_t>(j - 1)] : 2;
                const double dAbove =
                    j < 15 ? Dros[static_cast<size_t>(j + 1)] - Dros[static_cast<size_t>(j)] : 2;
                const double wobble =
                    std::min(dBelow, dAbove) > 4 ? std::nearbyint(Noise(t, 3)) : 0;
                s.Throttle = Dros[static_cast<size_t>(j)] + wobble;
                s.NodeRpm = i;
                s.NodeDros = j;
            }
        } else if (inLeg < 16 * step + kOverrunSeconds) {
            const double f = (inLeg - 16 * step) / kOverrunSeconds;
            s.Rpm = Rpm[15] + (idleRpm + 150 - Rpm[15]) * f;
            s.Throttle = 0;
        } else {
            s.Rpm = idleRpm + 10 * Noise(t, 1);
            s.Throttle = 0;
        }
    }
    s.Rpm = std::max(s.Rpm, 0.0);
    s.Throttle = std::clamp(s.Throttle, 0.0, 100.0);

    s.Idle = s.Throttle < 1 && s.Rpm < 1200;
    s.FuelCut = s.Throttle < 1 && s.Rpm >= 1200;
    s.PowerEnrichment = s.Throttle >= 75;
    s.O2Zone = !s.FuelCut && !s.PowerEnrichment;
    const bool closedLoop = s.O2Ready && s.O2Zone && s.Twat >= 40;
    s.ClosedLoop = closedLoop;

    auto o2At = [](double at) {
        return static_cast<int64_t>(std::floor(at / kO2HalfPeriod)) % 2 == 1;
    };
    if (closedLoop) {
        s.O2Status = o2At(t);
        s.O2LastStatus = o2At(t - 0.02);
        s.AlfRaw = 128;
        s.KoefRaw = KoefAt(s.Rpm, s.Throttle);
    } else {
        s.O2Status = s.O2LastStatus = s.PowerEnrichment;
        s.KoefRaw = 128;
        s.AlfRaw =
            s.FuelCut ? 255 : ClampByte((s.PowerEnrichment ? 12.8 : 13.6) * 256 / 14.7 - 128);
    }

    auto purgeAt = [warmEnd](double at) {
        return at >= warmEnd && std::fmod(at - warmEnd, kPurgePeriod) >= kPurgePeriod - kPurgeOn;
    };
    auto roadPurgeAt = [this, warmEnd](double at) {
        return at >= warmEnd && Road.At(at - warmEnd).Purge;
    };
    const bool road = Options.Drive == TEcuDrive::Road;
    s.Adsorber = road ? roadPurgeAt(t) : purgeAt(t);
    s.LastAdsorber = road ? roadPurgeAt(t - 0.02) : purgeAt(t - 0.02);

    s.CycleAir = AirAt(s.Rpm, s.Throttle);
    if (road)
        s.Speed = t < warmEnd
                      ? 0
                      : std::min(200.0, s.Rpm * kKmhPer1000[Road.At(t - warmEnd).Gear] / 1000);
    else
        s.Speed = t < warmEnd || s.Idle ? 0 : std::min(200.0, s.Rpm / 38);
    return s;
}

namespace {
// The engine's side of the mixture, calibrated against the same real drive as the loop.
constexpr double kVapourMax = 0.05;        // canister vapour at low air flow, share of the fuel
constexpr double kVapourAir = 40;          // kg/h above which the vapour's share falls
constexpr double kVapourOnTau = 1.0;       // seconds to fill the purge line
constexpr double kVapourOffTau = 1.5;      // seconds for the vapour to clear after the valve closes
constexpr double kFilmPerThrottle = 0.004; // wall film: lean per % of throttle opened
constexpr double kFilmAfterCut = 0.04;     // lean when fuel returns after a cut
constexpr double kFilmTau = 0.5;
constexpr double kAirKickPerThrottle = 0.008; // the manifold fills: the air flow overshoots
constexpr double kAirKickTau = 0.2;
constexpr double kAirNoiseSd = 0.01;     // the air-flow sensor's noise
constexpr double kWarmEnrichment = 0.06; // at 40 degrees, none from 80 on

double MassAirOf(const TEcuEngineState& s) {
    return s.CycleAir * s.Rpm * 1.2835e-4;
}

// Fuel the ECU injects before its coefficient over what the engine needs.
double DemandOf(const TEcuEngineState& s, double FirmwareAir) {
    double d = s.CycleAir > 0 ? FirmwareAir / s.CycleAir : 1;
    d *= 1 + kWarmEnrichment * std::clamp((80 - s.Twat) / 40, 0.0, 1.0);
    if (s.PowerEnrichment)
        d *= 14.7 / 12.8;
    else if (!s.ClosedLoop)
        d *= 14.7 / 13.6;
    return d;
}

// A normal deviate fixed by the time (to the millisecond), the channel and the seed.
double GaussianAt(double Seconds, int Channel, uint32_t Seed) {
    auto hash = [&](uint64_t salt) {
        uint64_t x = static_cast<uint64_t>(std::llround(Seconds * 1000)) * 0x9E3779B97F4A7C15ull;
        x ^= (static_cast<uint64_t>(Channel) * 2 + salt + 1) * 0xC2B2AE3D27D4EB4Full;
        x ^= static_cast<uint64_t>(Seed) * 0x165667B19E3779F9ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        return (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
    };
    return std::sqrt(-2 * std::log(hash(0))) * std::cos(6.283185307179586 * hash(1));
}
} // namespace

// The closed loop's run from the start of the drive to the last time asked.
struct TEcuEngineModel::TLoopRun {
    explicit TLoopRun(uint32_t Seed) : Loop(Seed) {}
    TEcuClosedLoop Loop;
    int64_t Steps = 0;
    double Vapour = 0;
    double Film = 0;
    double AirKick = 0;
    double LastThrottle = 0;
    bool LastFuelCut = false;
};

void TEcuEngineModel::ApplyClosedLoop(double t, TEcuEngineState& s) const {
    using EcuLoop::kStep;
    const std::lock_guard<std::mutex> hold(RunLock);
    const auto target = static_cast<int64_t>(std::floor(t / kStep + 1e-9));
    if (!Run || Run->Steps > target) Run = std::make_unique<TLoopRun>(Options.Seed);
    TLoopRun& r = *Run;
    while (r.Steps < target) {
        ++r.Steps;
        const TEcuEngineState e = IdealStateAt(r.Steps * kStep);
        const double massAir = MassAirOf(e);
        const double vapour =
            e.Adsorber ? kVapourMax * std::min(1.0, kVapourAir / std::max(massAir, 1.0)) : 0;
        r.Vapour += (vapour - r.Vapour) * kStep / (e.Adsorber ? kVapourOnTau : kVapourOffTau);
        const double opened = e.Throttle - r.LastThrottle;
        r.Film = r.Film * std::exp(-kStep / kFilmTau) - kFilmPerThrottle * opened -
                 (r.LastFuelCut && !e.FuelCut ? kFilmAfterCut : 0);
        r.Film = std::clamp(r.Film, -0.2, 0.2);
        r.AirKick = r.AirKick * std::exp(-kStep / kAirKickTau) + kAirKickPerThrottle * opened;
        r.AirKick = std::clamp(r.AirKick, -0.3, 0.3);
        r.LastThrottle = e.Throttle;
        r.LastFuelCut = e.FuelCut;
        TEcuLoopInput in;
        in.Closed = e.ClosedLoop;
        in.FuelCut = e.FuelCut || !e.Running;
        in.Demand = DemandOf(e, FirmwareAirAt(e.Rpm, e.Throttle));
        in.Extra = r.Vapour + r.Film;
        in.MassAir = massAir;
        r.Loop.Step(in);
    }
    if (s.ClosedLoop) s.KoefRaw = ClampByte(r.Loop.Koef() * 256 - 128);
    if (s.O2Ready) {
        s.O2Status = r.Loop.SensorRich();
        s.O2LastStatus = r.Loop.SensorRichBefore();
    } else {
        s.O2Status = s.O2LastStatus = false;
    }
    if (s.Running)
        s.CycleAir *= (1 + r.AirKick) * (1 + kAirNoiseSd * GaussianAt(t, 1, Options.Seed));
}

double TEcuEngineModel::RpmAtPosition(double Position) const {
    const double p = std::clamp(Position, 0.0, 15.0);
    const int i = std::min(static_cast<int>(p), 14);
    const double f = p - i;
    return Rpm[static_cast<size_t>(i)] * (1 - f) + Rpm[static_cast<size_t>(i + 1)] * f;
}

void TEcuEngineModel::RoadAt(double Seconds, double IdleRpm, TEcuEngineState& s) const {
    const TRoadPoint r = Road.At(Seconds - WarmupEnd());
    if (r.Idle) {
        s.Rpm = IdleRpm + 10 * Noise(Seconds, 1);
        s.Throttle = 0;
        return;
    }
    // A held speed wanders a little, well inside its point; the throttle foot too, where the
    // point is wide enough.
    const double pos = r.Holding ? r.Pos + 0.12 * Noise(Seconds, 2) : r.Pos;
    s.Rpm = RpmAtPosition(pos);
    s.Throttle = r.Throttle;
    const auto node = std::find(Dros.begin(), Dros.end(), static_cast<int32_t>(r.Throttle));
    if (node != Dros.end() && r.Throttle > 0 && r.Throttle < 75) {
        const size_t j = static_cast<size_t>(node - Dros.begin());
        const double below = j > 0 ? Dros[j] - Dros[j - 1] : 2;
        const double above = j < 15 ? Dros[j + 1] - Dros[j] : 2;
        if (std::min(below, above) > 4) s.Throttle += std::nearbyint(Noise(Seconds, 3));
        if (r.Holding) {
            s.NodeRpm = static_cast<int>(std::nearbyint(r.Pos));
            s.NodeDros = static_cast<int>(j);
        }
    }
}

std::vector<uint8_t> TEcuEngineModel::LiveData(double Seconds) const {
    return EncodeLiveData(StateAt(Seconds));
}

std::vector<uint8_t> TEcuEngineModel::EncodeLiveData(const TEcuEngineState& s) {
    std::vector<uint8_t> b = {0x61, 0x01, 0x79, 0x92, 0, 0, 0, 0, 0,    0,    0, 0,   0,
                              0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0, 0,   0,
                              0,    0,    0,    0,    0, 0, 0, 0, 0x2B, 0xC8, 0, 0x01};
    b[4] =
        static_cast<uint8_t>((s.Running ? 0 : 1) | (s.Idle ? 2 : 0) | (s.PowerEnrichment ? 4 : 0) |
                             (s.FuelCut ? 8 : 0) | (s.O2Zone ? 16 : 0) | (s.Adsorber ? 64 : 0));
    b[5] = static_cast<uint8_t>((s.Idle ? 2 : 0) | (s.LastAdsorber ? 16 : 0) |
                                (s.O2LastStatus ? 64 : 0) | (s.O2Status ? 128 : 0));
    b[10] = ClampByte(s.Twat + 40);
    b[11] = s.AlfRaw;
    b[12] = ClampByte(s.Throttle);
    b[13] = ClampByte(s.Rpm / 40);
    // The idle speed counter runs in steps of 10 and saturates above idle range.
    b[14] = ClampByte(s.Rpm / 10);
    b[15] = ClampByte(s.Idle ? 33 + (90 - s.Twat) / 3 : 40);
    b[16] = b[15];
    b[17] = s.KoefRaw;
    const double advance =
        s.Running ? std::clamp(8 + s.Rpm / 250 - s.Throttle / 8, -10.0, 45.0) : 0;
    b[18] = static_cast<uint8_t>(static_cast<int8_t>(std::nearbyint(advance * 2)));
    b[19] = ClampByte(s.Speed);
    b[20] = ClampByte(((s.Running ? 14.1 : 12.3) - 5.2) / 0.05);
    b[21] = ClampByte((s.Twat < 80 ? kColdIdle - (s.Twat - 20) * 4 : kWarmIdle) / 10);
    b[22] = ClampByte((s.O2Status ? 0.75 : 0.15) / 1.25 * 256);
    b[23] = static_cast<uint8_t>((s.O2Ready ? 1 : 0) | (s.O2Heat ? 2 : 0));
    const double alf = (s.AlfRaw + 128) * 14.7 / 256;
    const double massAir = s.CycleAir * s.Rpm * 1.2835e-4;
    const double inject = s.FuelCut || !s.Running ? 0 : s.CycleAir * 0.0377 * 14.7 / alf;
    const double fuelHourly = s.FuelCut || !s.Running ? 0 : massAir / alf / 0.74;
    PutWord(b, 24, inject * 125);
    PutWord(b, 26, massAir * 10);
    PutWord(b, 28, s.CycleAir * 6);
    PutWord(b, 30, fuelHourly * 50);
    if (s.Speed > 0)
        PutWord(b, 32, std::min(511.0, fuelHourly / s.Speed * 100) * 128);
    else
        b[32] = b[33] = 0xFF;
    b[36] = ClampByte(s.Tair + 40);
    return b;
}

TPreparedCte TEcuEngineModel::TruthTables() const {
    TPreparedCte truth;
    truth.Pcn.Table = TPrepareTable::Pcn;
    truth.Bcn.Table = TPrepareTable::Bcn;
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        truth.Pcn.Points[sn].Value = TruePcn(RtRpmIndex(n), RtDrosIndex(n));
        truth.Bcn.Points[sn].Value = TrueBcn(RtRpmIndex(n), RtDrosIndex(n));
    }
    return truth;
}

QString TEcuEngineModel::TruthCteText() const {
    return JoinLinesCrLf(BuildCteLines(TruthTables(), TCteTables::Both));
}

bool TEcuEngineModel::WriteTruthCte(const QString& Path, QString* Error) const {
    return WriteCteFile(Path, TruthTables(), TCteTables::Both, Error);
}

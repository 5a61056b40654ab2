#include "EcuEngineModel.h"

#include "EcuAirModel.h"
#include "EcuLoopRun.h"
#include "EcuPhysics.h"
#include "EcuRandom.h"
#include "TextCodec.h"
#include "UCteExport.h"
#include "UGridGeometry.h"
#include "UObjCtpProgram.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using namespace EcuPhysics;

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
// A person's foot on a held throttle: about this much either way (%).
constexpr double kFootJitter = 0.3;

// Noise channels (EcuRandom keys).
enum : uint64_t { kChIdle = 1, kChHeldRpm = 2, kChHeldThrottle = 3, kChAirTemp = 7 };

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

// A table of the 16 x 16 grid read between its nodes, at grid positions x (speed) and y
// (throttle), as the ECU reads its own.
template <class TAt> double Bilinear(double x, double y, TAt at) {
    const int i0 = std::min(static_cast<int>(x), 14);
    const int j0 = std::min(static_cast<int>(y), 14);
    const double fx = x - i0;
    const double fy = y - j0;
    return at(i0, j0) * (1 - fx) * (1 - fy) + at(i0 + 1, j0) * fx * (1 - fy) +
           at(i0, j0 + 1) * (1 - fx) * fy + at(i0 + 1, j0 + 1) * fx * fy;
}

// The exact engine's firmware misses its true filling: rich (more filling assumed than there
// is) at low load, lean at high load, 5.5 to 11 %, rippling a little with speed.
double ExactFirmwareError(int RpmIndex, int DrosIndex) {
    const double load = DrosIndex <= 7 ? 0.065 + 0.035 * (7 - DrosIndex) / 7.0
                                       : -(0.065 + 0.035 * (DrosIndex - 8) / 7.0);
    return load + (load > 0 ? 0.01 : -0.01) * std::sin(0.8 * RpmIndex);
}

// The physical engine's firmware: its BCN and PCN are the truth at the nodes times these
// smooth patterns (BCN: 4-10 % more air than the engine takes in, as from another engine's
// calibration; PCN: up to about 8 % either way), waving over speed and load.
double BcnFirmwareError(int RpmIndex, int DrosIndex) {
    return 0.07 + 0.03 * std::sin(0.45 * DrosIndex + 0.25 * RpmIndex);
}
double PcnFirmwareError(int RpmIndex, int DrosIndex) {
    return 0.05 * std::cos(0.9 * RpmIndex + 0.2) + 0.03 * std::sin(0.5 * DrosIndex);
}

// Road speed per engine speed in each gear (0: stopped), km/h per 1000 rpm.
constexpr double kKmhPer1000[6] = {0, 8, 14.5, 21, 28, 35};

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

TRoadStyle StyleOf(TEcuDrive Drive) {
    switch (Drive) {
    case TEcuDrive::NearNode:
    case TEcuDrive::Pulls: // a person's scatter, as on any drive whose figures count
        return TRoadStyle::NearNode;
    case TEcuDrive::FreeRoad:
        return TRoadStyle::Free;
    case TEcuDrive::Quick:
        return TRoadStyle::Quick;
    default:
        return TRoadStyle::OnNode;
    }
}
} // namespace

TEcuEngineModel::TEcuEngineModel(const TEcuModelOptions& Options)
    : Options(Options),
      Road(StyleOf(Options.Drive), Options.Seed, Options.Drive == TEcuDrive::Pulls) {
    const TObjCtpProgram defaults;
    Rpm = defaults.ValueRPM;
    Dros = defaults.ValueDros;
    FirmwareTables.StepRpm = defaults.ValueStepRPM;
    FirmwareTables.Rpm = Rpm;
    FirmwareTables.Dros = Dros;
    if (Options.Ideal)
        BuildExactTables();
    else
        BuildPhysicalTables();
}

TEcuEngineModel::~TEcuEngineModel() = default;

void TEcuEngineModel::BuildExactTables() {
    const TObjCtpProgram defaults;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const size_t point = static_cast<size_t>(RtNumOf(i, j));
            const size_t stored = static_cast<size_t>(CtpTableIndex(i, j));
            const double shape = 1 + 0.08 * std::sin(0.7 * i + 0.3) * std::cos(0.45 * j);
            Bcn[point] = std::clamp(std::nearbyint(defaults.ValueBCN[stored] * shape), 1.0, 680.0);
            const double error = ExactFirmwareError(i, j);
            FirmwareTables.BcnBytes[stored] = ClampByte(Bcn[point] * (1 + error) * 3 / 8);
            FirmwareTables.PcnBytes[stored] = ClampByte(defaults.ValuePCN[stored] * 128);
            FwPcn[point] = FirmwareTables.PcnBytes[stored] / 128.0;
            // The closed loop takes back what the firmware's error puts in: the ECU injects
            // for the filling its table holds, the engine burns what it takes in.
            Ratio[point] = Bcn[point] / (FirmwareTables.BcnBytes[stored] * 8.0 / 3.0);
            Koef[point] = ClampByte(256 * Ratio[point] - 128);
            Pcn[point] = FwPcn[point] * Ratio[point];
        }
}

void TEcuEngineModel::BuildPhysicalTables() {
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const size_t point = static_cast<size_t>(RtNumOf(i, j));
            const size_t stored = static_cast<size_t>(CtpTableIndex(i, j));
            const double rpm = Rpm[static_cast<size_t>(i)], dros = Dros[static_cast<size_t>(j)];
            Bcn[point] = EcuAir::CycleAir(rpm, dros);
            Pcn[point] = FuelNeedPcn(rpm, dros);
            FirmwareTables.BcnBytes[stored] =
                ClampByte(Bcn[point] * (1 + BcnFirmwareError(i, j)) * 3 / 8);
            FirmwareTables.PcnBytes[stored] =
                ClampByte(Pcn[point] * (1 + PcnFirmwareError(i, j)) * 128);
            FwPcn[point] = FirmwareTables.PcnBytes[stored] / 128.0;
            Ratio[point] = Pcn[point] / FwPcn[point];
            Koef[point] = ClampByte(256 * Ratio[point] - 128);
        }
}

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

double TEcuEngineModel::TrueBcn(int RpmIndex, int DrosIndex) const {
    return Bcn[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

double TEcuEngineModel::TrueKoef(int RpmIndex, int DrosIndex) const {
    return Ratio[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

double TEcuEngineModel::TruePcn(int RpmIndex, int DrosIndex) const {
    return Pcn[static_cast<size_t>(RtNumOf(RpmIndex, DrosIndex))];
}

double TEcuEngineModel::TrueAirAt(double rpm, double throttle) const {
    if (!Options.Ideal) return EcuAir::CycleAir(rpm, throttle);
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle),
                    [this](int i, int j) { return TrueBcn(i, j); });
}

double TEcuEngineModel::TruePcnAt(double rpm, double throttle) const {
    if (!Options.Ideal) return FuelNeedPcn(rpm, throttle);
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle),
                    [this](int i, int j) { return TruePcn(i, j); });
}

double TEcuEngineModel::FirmwareAirAt(double rpm, double throttle) const {
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle), [this](int i, int j) {
        return FirmwareTables.BcnBytes[static_cast<size_t>(CtpTableIndex(i, j))] * 8.0 / 3.0;
    });
}

double TEcuEngineModel::FirmwarePcnAt(double rpm, double throttle) const {
    return Bilinear(GridPosition(Rpm, rpm), GridPosition(Dros, throttle),
                    [this](int i, int j) { return FirmwarePcn(i, j); });
}

double TEcuEngineModel::WarmupEnd() const {
    return Options.Warm || OnRoad() ? kCrankSeconds : CoolantEnd();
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
    // Held for one ECU cycle (20 Hz slots would do as well): in -1..1.
    const auto slot = static_cast<int64_t>(std::floor(Seconds * 20));
    return EcuRandom::Signed(EcuRandom::Key(Options.Seed, static_cast<uint64_t>(Channel), slot));
}

uint8_t TEcuEngineModel::KoefAt(double rpm, double throttle) const {
    const int i = static_cast<int>(std::nearbyint(GridPosition(Rpm, rpm)));
    const int j = static_cast<int>(std::nearbyint(GridPosition(Dros, throttle)));
    return Koef[static_cast<size_t>(RtNumOf(i, j))];
}

TEcuEngineState TEcuEngineModel::StateAt(double t) const {
    TEcuEngineState s = IdealStateAt(t);
    if (!Options.Ideal) ApplyClosedLoop(std::max(t, 0.0), s);
    return s;
}

TEcuEngineState TEcuEngineModel::IdealStateAt(double t) const {
    TEcuEngineState s;
    t = std::max(t, 0.0);
    SetCoolant(t, s);
    s.Tair = 25 + 3 * Noise(t / 10, kChAirTemp);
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
    if (t < WarmupEnd()) {
        s.Rpm = idleRpm + 10 * Noise(t, kChIdle);
        s.Throttle = 0;
    } else if (OnRoad()) {
        SetRoad(t, idleRpm, s);
    } else {
        SetSweep(t, idleRpm, s);
    }
    s.Rpm = std::max(s.Rpm, 0.0);
    s.Throttle = std::clamp(s.Throttle, 0.0, 100.0);
    SetModes(s);
    SetExactMixture(t, s);
    s.Adsorber = PurgeAt(t);
    s.LastAdsorber = PurgeAt(t - kEcuCycleSeconds);
    s.CycleAir = TrueAirAt(s.Rpm, s.Throttle);
    SetSpeed(t, s);
    return s;
}

// Coolant: a linear warm-up (at idle before the sweep, on the way on the road), then the
// thermostat holds it.
void TEcuEngineModel::SetCoolant(double t, TEcuEngineState& s) const {
    if (Options.Warm)
        s.Twat = 90;
    else if (t < CoolantEnd())
        s.Twat = std::min(85.0, Options.StartTwat + (85 - Options.StartTwat) *
                                                        std::max(0.0, t - kCrankSeconds) /
                                                        std::max(Options.WarmupSeconds, 1e-9));
    else
        s.Twat = std::min(90.0, 85 + (t - CoolantEnd()) / 20);
}

void TEcuEngineModel::SetSweep(double t, double idleRpm, TEcuEngineState& s) const {
    const double inSweep = std::fmod(t - WarmupEnd(), SweepSeconds());
    const int leg = static_cast<int>(inSweep / LegSeconds());
    const double inLeg = inSweep - leg * LegSeconds();
    const int j = kLegOrder[leg];
    const double step = Options.RampSeconds + Options.DwellSeconds;
    if (inLeg >= 16 * step) {
        // The overrun after the leg's top speed, then idle.
        const double f = (inLeg - 16 * step) / kOverrunSeconds;
        s.Rpm = f < 1 ? Rpm[15] + (idleRpm + 150 - Rpm[15]) * f : idleRpm + 10 * Noise(t, kChIdle);
        s.Throttle = 0;
        return;
    }
    const int i = static_cast<int>(inLeg / step);
    const double inStep = inLeg - i * step;
    const double target = Rpm[static_cast<size_t>(i)];
    if (inStep < Options.RampSeconds) {
        const double from = i == 0 ? idleRpm : Rpm[static_cast<size_t>(i - 1)];
        s.Rpm = from + (target - from) * inStep / Options.RampSeconds;
        s.Throttle = Dros[static_cast<size_t>(j)];
        return;
    }
    // Hold the node with a little wobble that stays well inside its radius.
    const double below = i > 0 ? target - Rpm[static_cast<size_t>(i - 1)] : 120;
    const double above = i < 15 ? Rpm[static_cast<size_t>(i + 1)] - target : 120;
    s.Rpm = target + 0.12 * std::min(below, above) * Noise(t, kChHeldRpm);
    const double dBelow =
        j > 0 ? Dros[static_cast<size_t>(j)] - Dros[static_cast<size_t>(j - 1)] : 2;
    const double dAbove =
        j < 15 ? Dros[static_cast<size_t>(j + 1)] - Dros[static_cast<size_t>(j)] : 2;
    const double wobble =
        std::min(dBelow, dAbove) > 4 ? std::nearbyint(Noise(t, kChHeldThrottle)) : 0;
    s.Throttle = Dros[static_cast<size_t>(j)] + wobble;
    s.NodeRpm = i;
    s.NodeDros = j;
}

double TEcuEngineModel::RpmAtPosition(double Position) const {
    const double p = std::clamp(Position, 0.0, 15.0);
    const int i = std::min(static_cast<int>(p), 14);
    const double f = p - i;
    return Rpm[static_cast<size_t>(i)] * (1 - f) + Rpm[static_cast<size_t>(i + 1)] * f;
}

void TEcuEngineModel::SetRoad(double Seconds, double IdleRpm, TEcuEngineState& s) const {
    const TRoadPoint r = Road.At(Seconds - WarmupEnd());
    if (r.Idle) {
        s.Rpm = IdleRpm + 10 * Noise(Seconds, kChIdle);
        s.Throttle = 0;
        return;
    }
    // A held speed wanders a little, well inside its point.
    const double pos = r.Holding ? r.Pos + 0.12 * Noise(Seconds, kChHeldRpm) : r.Pos;
    s.Rpm = RpmAtPosition(pos);
    s.Throttle = r.Throttle;
    if (r.Throttle <= 0 || r.Throttle >= 75) return;
    if (r.OffNode) {
        s.Throttle += kFootJitter * Noise(Seconds, kChHeldThrottle);
        if (r.Holding) {
            s.NodeRpm = static_cast<int>(std::nearbyint(r.Pos));
            s.NodeDros = static_cast<int>(std::nearbyint(GridPosition(Dros, r.Throttle)));
        }
        return;
    }
    // On the node the throttle foot wobbles a whole percent where the point is wide enough.
    const auto node = std::find(Dros.begin(), Dros.end(), static_cast<int32_t>(r.Throttle));
    if (node == Dros.end()) return;
    const size_t j = static_cast<size_t>(node - Dros.begin());
    const double below = j > 0 ? Dros[j] - Dros[j - 1] : 2;
    const double above = j < 15 ? Dros[j + 1] - Dros[j] : 2;
    if (std::min(below, above) > 4) s.Throttle += std::nearbyint(Noise(Seconds, kChHeldThrottle));
    if (r.Holding) {
        s.NodeRpm = static_cast<int>(std::nearbyint(r.Pos));
        s.NodeDros = static_cast<int>(j);
    }
}

void TEcuEngineModel::SetModes(TEcuEngineState& s) {
    s.Idle = s.Throttle < 1 && s.Rpm < 1200;
    s.FuelCut = s.Throttle < 1 && s.Rpm >= 1200;
    s.PowerEnrichment = s.Throttle >= kFullLoadThrottle;
    s.O2Zone = !s.FuelCut && !s.PowerEnrichment;
    s.ClosedLoop = s.O2Ready && s.O2Zone && s.Twat >= kClosedLoopTwat;
}

// The exact ECU: the sensor switches on a fixed beat and the coefficient is the node's own;
// open loop runs at the enrichment's mixture.
void TEcuEngineModel::SetExactMixture(double t, TEcuEngineState& s) const {
    auto o2At = [](double at) {
        return static_cast<int64_t>(std::floor(at / kO2HalfPeriod)) % 2 == 1;
    };
    if (s.ClosedLoop) {
        s.O2Status = o2At(t);
        s.O2LastStatus = o2At(t - kEcuCycleSeconds);
        s.AlfRaw = 128;
        s.KoefRaw = KoefAt(s.Rpm, s.Throttle);
        return;
    }
    s.O2Status = s.O2LastStatus = s.PowerEnrichment;
    s.KoefRaw = 128;
    s.AlfRaw = s.FuelCut ? 255
                         : ClampByte((s.PowerEnrichment ? kAfrFullLoad : kAfrOpenLoop) * 256 /
                                         kAfrStoichiometric -
                                     128);
    // The exact engine burns what the ECU aims at, at once.
    s.SensorLambda = (s.AlfRaw + 128) / 256.0;
}

bool TEcuEngineModel::PurgeAt(double at) const {
    const double warmEnd = WarmupEnd();
    if (at < warmEnd) return false;
    if (OnRoad()) return Road.At(at - warmEnd).Purge;
    return std::fmod(at - warmEnd, kPurgePeriod) >= kPurgePeriod - kPurgeOn;
}

void TEcuEngineModel::SetSpeed(double t, TEcuEngineState& s) const {
    const double warmEnd = WarmupEnd();
    if (OnRoad())
        s.Speed = t < warmEnd
                      ? 0
                      : std::min(200.0, s.Rpm * kKmhPer1000[Road.At(t - warmEnd).Gear] / 1000);
    else
        s.Speed = t < warmEnd || s.Idle ? 0 : std::min(200.0, s.Rpm / 38);
}

std::vector<uint8_t> TEcuEngineModel::LiveData(double Seconds) const {
    return EncodeLiveData(StateAt(Seconds));
}

TPreparedCte TEcuEngineModel::TruthTables() const {
    TPreparedCte truth;
    truth.Pcn.Table = TPrepareTable::Pcn;
    truth.Bcn.Table = TPrepareTable::Bcn;
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        truth.Pcn.Points[sn].Value = TruePcn(RtRpmIndex(n), RtDrosIndex(n));
        truth.Bcn.Points[sn].Value = std::nearbyint(TrueBcn(RtRpmIndex(n), RtDrosIndex(n)));
    }
    return truth;
}

QString TEcuEngineModel::TruthCteText() const {
    return JoinLinesCrLf(BuildCteLines(TruthTables(), TCteTables::Both));
}

bool TEcuEngineModel::WriteTruthCte(const QString& Path, QString* Error) const {
    return WriteCteFile(Path, TruthTables(), TCteTables::Both, Error);
}

#pragma once

#include "EcuClosedLoop.h"
#include "EcuFirmwareImage.h"
#include "EcuRoadDrive.h"
#include "UCteExport.h"
#include "UGridGeometry.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// What the engine does after the warm-up: a raster sweep over every grid node (each held for
// DwellSeconds), or one of the road drives (TRoadStyle: on the nodes, near them with a
// person's scatter, anywhere in the cells, quick crossings).
// Pulls: the road drive near the nodes with a person's scatter, beginning with a mountain pass,
// where the throttle is held near full at a steady speed and the ECU enriches out of its closed
// loop.
enum class TEcuDrive { Sweep, Road, NearNode, FreeRoad, Quick, Pulls };

struct TEcuModelOptions {
    // The exact engine: the air filling is a bilinear reading of a true table, the ECU reports
    // at once the correction the point needs, the sensor switches on a fixed beat, the air
    // flow is measured without noise and nothing disturbs the mixture. Otherwise the engine is
    // physical (EcuAirModel, a smooth fuel need) and the closed loop runs as in a real car
    // (TEcuClosedLoop), with the engine's slow drift and the air-flow sensor's.
    bool Ideal = false;
    // Start at working temperature instead of a cold start: the sweep warms up at idle first,
    // the road drives set off at once and warm up on the way.
    bool Warm = false;
    double StartTwat = 20;
    // From the cold start to 85 degrees, in model seconds.
    double WarmupSeconds = 120;
    // Time held at each grid node of the sweep, and the ramp from one node to the next.
    double DwellSeconds = 2.5;
    double RampSeconds = 0.5;
    // Seconds the canister's vapour takes to clear after the purge valve closes; above the
    // usual 1.5 s it leaves a tail that the purge flag no longer shows.
    double PurgeTailSeconds = 0;
    // The engine's slow drift of its needs and the air-flow sensor's (EcuLoop::kDrift*): off
    // only to look at the closed loop's own dynamics.
    bool SlowDrift = true;
    // How loud the closed loop's own noise is (the cycle-to-cycle mixture noise and the fast
    // wander of the needs, EcuLoop::kCycleNoiseSd and kWanderSd): 1 as measured, below 1 a
    // quieter engine whose samples agree more closely while the slow drift stays as it is.
    double LoopNoise = 1;
    uint32_t Seed = 1;
    TEcuDrive Drive = TEcuDrive::Sweep;
};

// What the engine does at one instant of the drive cycle.
struct TEcuEngineState {
    double Rpm = 0;
    double Throttle = 0;
    double Twat = 20;
    double Tair = 25;
    bool Running = false;
    bool Idle = false;
    bool FuelCut = false;
    bool PowerEnrichment = false;
    bool O2Ready = false;
    bool O2Heat = false;
    bool O2Zone = false;
    // The ECU corrects the mixture by the oxygen sensor.
    bool ClosedLoop = false;
    bool O2Status = false;
    bool O2LastStatus = false;
    bool Adsorber = false;
    bool LastAdsorber = false;
    uint8_t KoefRaw = 128; // closed-loop correction: (raw + 128) / 256
    uint8_t AlfRaw = 128;  // mixture: (raw + 128) * 14.7 / 256
    double CycleAir = 0;   // air per cycle as measured, the unit of BCN
    double Speed = 0;
    // The true lambda of the exhaust gas at the oxygen sensor (where a wideband sits beside the
    // narrowband): the mixture the engine burnt, through the transport delay and the mixing.
    double SensorLambda = 1;
    // The grid node the cycle is holding (the nearest while a road drive holds a point), or
    // -1 while it moves.
    int NodeRpm = -1;
    int NodeDros = -1;
};

// A drive cycle over the tuner's default grid: a cold start and warm-up at idle, then either
// sweeps through every throttle column, climbing the speed nodes with a dwell at each, each
// sweep ending in an overrun with fuel cut and a return to idle, or a road drive. The oxygen
// sensor switches in closed loop, the canister is purged now and then, full throttle enriches.
// The ECU runs on firmware tables that are the truth at the nodes times a smooth error pattern
// and interpolates them bilinearly; its closed loop corrects the fuel, so learning can be
// checked against both. The state is a function of model time: the closed loop is stepped
// from the start to the time asked (later times continue where the last call left off, an
// earlier one starts again), so equal options give equal drives.
class TEcuEngineModel {
public:
    explicit TEcuEngineModel(const TEcuModelOptions& Options = TEcuModelOptions());
    ~TEcuEngineModel();
    TEcuEngineModel(const TEcuEngineModel&) = delete;
    TEcuEngineModel& operator=(const TEcuEngineModel&) = delete;

    TEcuEngineState StateAt(double Seconds) const;
    // The live-data block at that instant, from the answer's service identifier 61 on.
    std::vector<uint8_t> LiveData(double Seconds) const;
    static std::vector<uint8_t> EncodeLiveData(const TEcuEngineState& State);

    // The truth, by RPM index and throttle index: the engine's air filling at the node, the
    // correction the closed loop settles on there with the firmware's tables, and so the PCN
    // that needs no correction there.
    double TrueBcn(int RpmIndex, int DrosIndex) const;
    double TrueKoef(int RpmIndex, int DrosIndex) const;
    double TruePcn(int RpmIndex, int DrosIndex) const;
    // Between the nodes: the true air filling and the PCN the fuel need asks for.
    double TrueAirAt(double Rpm, double Throttle) const;
    double TruePcnAt(double Rpm, double Throttle) const;
    // The firmware the ECU runs on: its BCN and PCN by RPM index and throttle index, and as an
    // image that the tuner imports.
    int FirmwareBcn(int RpmIndex, int DrosIndex) const;
    double FirmwarePcn(int RpmIndex, int DrosIndex) const;
    const TEcuFirmwareTables& Firmware() const { return FirmwareTables; }
    std::vector<uint8_t> FirmwareImage() const;
    // Writes the image unless the file holds it already.
    bool WriteFirmwareImage(const QString& Path, QString* Error = nullptr) const;
    const std::array<int32_t, 16>& GridRpm() const { return Rpm; }
    const std::array<int32_t, 16>& GridDros() const { return Dros; }
    const TEcuModelOptions& ModelOptions() const { return Options; }

    double WarmupEnd() const;
    // One sweep over all sixteen throttle columns.
    double SweepSeconds() const;
    // One lap of the road drive.
    double RoadLapSeconds() const { return Road.LapSeconds(); }

    // The true PCN and BCN tables as a CTP calibration export of both tables.
    QString TruthCteText() const;
    TPreparedCte TruthTables() const;
    bool WriteTruthCte(const QString& Path, QString* Error = nullptr) const;

private:
    struct TLoopRun;
    TEcuModelOptions Options;
    std::array<int32_t, 16> Rpm{};
    std::array<int32_t, 16> Dros{};
    std::array<double, kRtCount> Bcn{};   // the true filling by point number (RtNumOf)
    std::array<double, kRtCount> Ratio{}; // exact engine: true over firmware filling per point
    std::array<uint8_t, kRtCount> Koef{}; // that as the live-data byte carries it
    std::array<double, kRtCount> FwPcn{}; // the firmware's PCN per point
    std::array<double, kRtCount> Pcn{};   // the true PCN per point
    TEcuFirmwareTables FirmwareTables;
    TEcuRoadDrive Road;
    mutable std::mutex RunLock;
    mutable std::unique_ptr<TLoopRun> Run;

    void BuildExactTables();
    void BuildPhysicalTables();
    double LegSeconds() const;
    double Noise(double Seconds, int Channel) const;
    double FirmwareAirAt(double Rpm, double Throttle) const;
    double FirmwarePcnAt(double Rpm, double Throttle) const;
    bool OnRoad() const { return Options.Drive != TEcuDrive::Sweep; }
    // The drive and the exact ECU; StateAt adds the closed loop.
    TEcuEngineState IdealStateAt(double Seconds) const;
    void SetCoolant(double Seconds, TEcuEngineState& State) const;
    void SetSweep(double Seconds, double IdleRpm, TEcuEngineState& State) const;
    void SetRoad(double Seconds, double IdleRpm, TEcuEngineState& State) const;
    static void SetModes(TEcuEngineState& State);
    void SetExactMixture(double Seconds, TEcuEngineState& State) const;
    bool PurgeAt(double Seconds) const;
    void SetSpeed(double Seconds, TEcuEngineState& State) const;
    void ApplyClosedLoop(double Seconds, TEcuEngineState& State) const;
    double CoolantEnd() const;
    uint8_t KoefAt(double Rpm, double Throttle) const;
    double RpmAtPosition(double Position) const;
    double DrosAtPosition(double Position) const;
};

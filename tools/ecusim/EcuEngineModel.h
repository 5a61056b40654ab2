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
// DwellSeconds), or a road-like drive.
enum class TEcuDrive { Sweep, Road };

struct TEcuModelOptions {
    // The exact engine: the ECU reports at once the correction the point needs, the sensor
    // switches on a fixed beat, the air flow is measured without noise and nothing disturbs
    // the mixture. Otherwise the closed loop runs as in a real car (TEcuClosedLoop).
    bool Ideal = false;
    // Start at working temperature instead of a cold start: the sweep warms up at idle first,
    // the road drive sets off at once and warms up on the way.
    bool Warm = false;
    double StartTwat = 20;
    // From the cold start to 85 degrees, in model seconds.
    double WarmupSeconds = 120;
    // Time held at each grid node of the sweep, and the ramp from one node to the next.
    double DwellSeconds = 2.5;
    double RampSeconds = 0.5;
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
    double CycleAir = 0;   // air per cycle, the unit of BCN
    double Speed = 0;
    // The grid node the cycle is holding, or -1 while it moves between nodes.
    int NodeRpm = -1;
    int NodeDros = -1;
};

// A drive cycle over the tuner's default grid: a cold start and warm-up at idle, then either
// sweeps through every throttle column, climbing the speed nodes with a dwell at each, each
// sweep ending in an overrun with fuel cut and a return to idle, or a road-like drive. The
// oxygen sensor switches in closed loop, the canister is purged now and then, full throttle
// enriches. Air per cycle comes from a known "true" filling table. The ECU runs on firmware
// tables that miss it by a known pattern (rich at low load, lean at high load), and its closed
// loop corrects by that much, so learning can be checked against both. The state is a
// function of model time: the closed loop is stepped from the start to the time asked (later
// times continue where the last call left off, an earlier one starts again), so equal options
// give equal drives.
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

    // The truth, by RPM index and throttle index: the engine's air filling, the correction the
    // closed loop settles on at the node with the firmware's tables, and so the PCN that needs
    // no correction there.
    int TrueBcn(int RpmIndex, int DrosIndex) const;
    double TrueKoef(int RpmIndex, int DrosIndex) const;
    double TruePcn(int RpmIndex, int DrosIndex) const;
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
    std::array<int, kRtCount> Bcn{};      // by point number (RtNumOf)
    std::array<double, kRtCount> Ratio{}; // true over firmware filling per point
    std::array<uint8_t, kRtCount> Koef{}; // that as the live-data byte carries it
    std::array<double, kRtCount> FwPcn{}; // the firmware's PCN per point
    TEcuFirmwareTables FirmwareTables;
    TEcuRoadDrive Road;
    mutable std::mutex RunLock;
    mutable std::unique_ptr<TLoopRun> Run;

    double LegSeconds() const;
    double Noise(double Seconds, int Channel) const;
    double AirAt(double Rpm, double Throttle) const;
    double FirmwareAirAt(double Rpm, double Throttle) const;
    // The drive and the exact ECU; StateAt adds the closed loop.
    TEcuEngineState IdealStateAt(double Seconds) const;
    void ApplyClosedLoop(double Seconds, TEcuEngineState& State) const;
    double CoolantEnd() const;
    uint8_t KoefAt(double Rpm, double Throttle) const;
    double RpmAtPosition(double Position) const;
    void RoadAt(double Seconds, double IdleRpm, TEcuEngineState& State) const;
};

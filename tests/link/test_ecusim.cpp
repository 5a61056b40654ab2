// The simulated ECU itself: its framing, its protocol, its engine model and truth table, its
// command line, and the built program driven by the real worker.
#include "AccuracyTables.h"
#include "EcuBehaviour.h"
#include "EcuEngineModel.h"
#include "EcuFrames.h"
#include "EcuSimArgs.h"
#include "LinkTestSupport.h"
#include "TextCodec.h"
#include "UFuncHex.h"
#include "UGridGeometry.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <set>

namespace {
std::vector<uint8_t> Bytes(const char* hex) {
    const THexToArray a = HexToArray(QString::fromLatin1(hex));
    return {a.begin(), a.end()};
}

std::optional<TEcuRequest> FeedAll(TEcuFrameParser& parser, const std::vector<uint8_t>& bytes) {
    std::optional<TEcuRequest> last;
    for (uint8_t b : bytes)
        if (auto r = parser.Feed(b)) last = r;
    return last;
}
} // namespace

TEST(EcuFrames, ParserFindsRequestsInNoise) {
    TEcuFrameParser parser;
    auto r = FeedAll(parser, Bytes("00 13 83 10 F1 10 81 0A 1F"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Service, 0x10);
    EXPECT_EQ(r->Data, Bytes("81 0A"));

    EXPECT_FALSE(FeedAll(parser, Bytes("82 10 F1 21 01 A6"))); // checksum off by one
    EXPECT_EQ(parser.BadFrames(), 1u);

    std::vector<uint8_t> longFrame = {0x80, 0x10, 0xF1, 0x03, 0x23, 0x01, 0x02};
    longFrame.push_back(EcuChecksum(longFrame.data(), longFrame.size()));
    r = FeedAll(parser, longFrame);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Service, 0x23);
    EXPECT_EQ(r->Data, Bytes("01 02"));
}

TEST(EcuBehaviour, AnswersAsARealUnit) {
    const TEcuEngineModel model;
    TEcuBehaviourOptions options;
    options.StrictSession = true;
    TEcuBehaviour ecu(options, model);
    TEcuFrameParser parser;
    auto ask = [&](const char* hex) {
        auto r = FeedAll(parser, Bytes(hex));
        EXPECT_TRUE(r) << hex;
        return ecu.Handle(*r, 10.0);
    };
    EXPECT_EQ(ask("81 10 F1 81 03").Frame, Bytes("83 F1 10 C1 6B 8F 3F"));
    EXPECT_EQ(ask("83 10 F1 10 81 0A 1F").Frame, Bytes("82 F1 10 50 81 54"));
    const TEcuReply data = ask("82 10 F1 21 01 A5");
    ASSERT_EQ(data.Frame.size(), 4u + 38 + 1);
    EXPECT_EQ(std::vector<uint8_t>(data.Frame.begin(), data.Frame.begin() + 6),
              Bytes("80 F1 10 26 61 01"));
    // Refused after data until the session is stopped, as logged from a real unit.
    EXPECT_EQ(ask("83 10 F1 10 81 26 3B").Frame, Bytes("83 F1 10 7F 10 10 23"));
    EXPECT_EQ(ask("81 10 F1 20 A2").Frame, Bytes("81 F1 10 60 E2"));
    const TEcuReply faster = ask("83 10 F1 10 81 26 3B");
    EXPECT_EQ(faster.Frame, Bytes("82 F1 10 50 81 54"));
    EXPECT_EQ(faster.SpeedAfter, 38400);
    EXPECT_EQ(ask("82 10 F1 3E 01 C2").Frame, Bytes("83 F1 10 7F 3E 11 52"));
    const TEcuReply stop = ask("81 10 F1 82 04");
    EXPECT_EQ(stop.Frame, Bytes("81 F1 10 C2 44"));
    EXPECT_EQ(stop.SpeedAfter, 10400);
}

TEST(EcuBehaviour, RefusedSpeedAndSilence) {
    const TEcuEngineModel model;
    TEcuBehaviourOptions options;
    options.RefuseSpeed = true;
    options.SilentAfter = 2;
    TEcuBehaviour ecu(options, model);
    TEcuFrameParser parser;
    auto ask = [&](const char* hex) { return ecu.Handle(*FeedAll(parser, Bytes(hex)), 0); };
    EXPECT_EQ(ask("83 10 F1 10 81 39 4E").Frame, Bytes("83 F1 10 7F 10 12 25"));
    EXPECT_EQ(ecu.Speed(), 10400);
    EXPECT_FALSE(ask("81 10 F1 81 03").Frame.empty());
    EXPECT_TRUE(ask("81 10 F1 81 03").Frame.empty());
}

// The live-data block decodes, through the tuner's own sample record, to the model's state.
TEST(EcuModel, LiveDataDecodesToTheEngineState) {
    TEcuModelOptions options;
    options.WarmupSeconds = 30;
    const TEcuEngineModel model(options);
    for (double t = 0; t < model.WarmupEnd() + model.SweepSeconds(); t += 0.37) {
        const TEcuEngineState s = model.StateAt(t);
        const std::vector<uint8_t> bytes = model.LiveData(t);
        ASSERT_EQ(bytes.size(), 38u);
        TBufLogItem block{};
        std::copy(bytes.begin(), bytes.end(), block.begin());
        const TObjLogItem item(block, 0);
        const double rpmStep = s.Rpm > 400 && s.Rpm < 2505 ? 5 : 20;
        ASSERT_NEAR(item.ItemRPM, s.Rpm, rpmStep) << "t=" << t;
        ASSERT_EQ(item.ItemDros, std::nearbyint(s.Throttle)) << "t=" << t;
        ASSERT_NEAR(item.ItemFlowAirCycle, s.CycleAir, 0.1) << "t=" << t;
        ASSERT_EQ(item.FlagEngine, s.Running) << "t=" << t;
        ASSERT_EQ(item.FlagFuelBlock, s.FuelCut) << "t=" << t;
        ASSERT_EQ(item.FlagAdsorber, s.Adsorber) << "t=" << t;
        ASSERT_EQ(item.FlagO2Status, s.O2Status) << "t=" << t;
        ASSERT_EQ(item.FlagO2Start, s.O2Ready) << "t=" << t;
        ASSERT_EQ(item.FlagO2Zone, s.O2Zone) << "t=" << t;
        ASSERT_NEAR(item.ItemTWAT, s.Twat, 0.5) << "t=" << t;
        ASSERT_NEAR(item.ItemKoef, (s.KoefRaw + 128) / 256.0, 1e-6);
    }
}

TEST(EcuModel, DriveCycleVisitsEveryNodeAndEveryCondition) {
    TEcuModelOptions options;
    options.WarmupSeconds = 30;
    const TEcuEngineModel model(options);
    std::set<int> nodes;
    int idle = 0, cut = 0, purge = 0, power = 0, switches = 0, cold = 0;
    bool lastO2 = false;
    for (double t = 0; t < model.WarmupEnd() + model.SweepSeconds(); t += 0.05) {
        const TEcuEngineState s = model.StateAt(t);
        if (s.NodeRpm >= 0) nodes.insert(RtNumOf(s.NodeRpm, s.NodeDros));
        idle += s.Idle;
        cut += s.FuelCut;
        purge += s.Adsorber;
        power += s.PowerEnrichment;
        cold += s.Twat < 80;
        switches += s.O2Status != lastO2;
        lastO2 = s.O2Status;
    }
    EXPECT_EQ(nodes.size(), 256u);
    EXPECT_GT(idle, 0);
    EXPECT_GT(cut, 0);
    EXPECT_GT(purge, 0);
    EXPECT_GT(power, 0);
    EXPECT_GT(cold, 0);
    EXPECT_GT(switches, 100);
}

TEST(EcuModel, TruthTablesAsCalibrationExportOfBothTables) {
    const TEcuEngineModel model;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("truth.cte"));
    ASSERT_TRUE(model.WriteTruthCte(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = DecodeCp1251(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2 * 258 + 2); // two sections, an empty line between, each ended
    EXPECT_EQ(lines[0], QStringLiteral("[454C2B1C]"));
    EXPECT_EQ(lines[1], QStringLiteral("Name=Поправка циклового наполнения"));
    EXPECT_EQ(lines[258], QString());
    EXPECT_EQ(lines[259], QStringLiteral("[279E7F4E]"));
    EXPECT_EQ(lines[260], QStringLiteral("Name=Базовое цикловое наполнение"));
    EXPECT_EQ(lines[261], QStringLiteral("X1Z1=%1").arg(std::lround(model.TrueBcn(0, 0))));
    EXPECT_EQ(lines[262], QStringLiteral("X1Z2=%1").arg(std::lround(model.TrueBcn(0, 1))));
    EXPECT_EQ(lines[277], QStringLiteral("X2Z1=%1").arg(std::lround(model.TrueBcn(1, 0))));
    EXPECT_EQ(lines[516], QStringLiteral("X16Z16=%1").arg(std::lround(model.TrueBcn(15, 15))));
    EXPECT_EQ(lines[517], QString());

    // Read back, both tables are the model's truth; the PCN is the firmware's scaled by the
    // correction the closed loop settles on.
    TTablePair truth;
    QString error;
    ASSERT_TRUE(ReadCteTables(path, truth, &error)) << error.toStdString();
    for (int n = 0; n < kRtCount; ++n) {
        const int i = RtRpmIndex(n), j = RtDrosIndex(n);
        ASSERT_EQ(truth.Bcn[static_cast<size_t>(n)], std::nearbyint(model.TrueBcn(i, j))) << n;
        ASSERT_NEAR(truth.Pcn[static_cast<size_t>(n)], model.TruePcn(i, j), 1e-6) << n;
        ASSERT_NEAR(model.TruePcn(i, j), model.FirmwarePcn(i, j) * model.TrueKoef(i, j), 1e-9);
    }
    EXPECT_FALSE(model.WriteTruthCte(dir.filePath(QStringLiteral("no/such/truth.cte")), &error));
}

// The image the ECU runs on reads back, through the tuner's firmware model, to the model's grid
// and firmware tables, and those miss the engine's truth by the documented pattern.
TEST(EcuModel, FirmwareImageIsTheOneTheEcuRunsOn) {
    const TEcuEngineModel model;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecu.bin"));
    ASSERT_TRUE(model.WriteFirmwareImage(path));
    TObjCtpProgram firmware(path);
    ASSERT_TRUE(firmware.Parse()) << firmware.ParseError.toStdString();
    EXPECT_EQ(firmware.ValueStepRPM, 30);
    EXPECT_EQ(firmware.ValueRPM, model.GridRpm());
    EXPECT_EQ(firmware.ValueDros, model.GridDros());
    int compared = 0;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const auto k = static_cast<size_t>(CtpTableIndex(i, j));
            ASSERT_EQ(firmware.ValueBCN[k], model.FirmwareBcn(i, j)) << i << "," << j;
            ASSERT_DOUBLE_EQ(firmware.ValuePCN[k], model.FirmwarePcn(i, j)) << i << "," << j;
            // BCN 4-10 % more than the engine takes in, PCN up to 8 % off either way, and the
            // closed loop takes back the PCN's; small values only within the image's
            // resolution.
            const double pcnError = model.FirmwarePcn(i, j) / model.TruePcn(i, j) - 1;
            EXPECT_NEAR(model.TrueKoef(i, j), 1 / (1 + pcnError), 1e-9) << i << "," << j;
            EXPECT_LE(std::abs(pcnError), 0.085) << i << "," << j;
            const double error = double(model.FirmwareBcn(i, j)) / model.TrueBcn(i, j) - 1;
            if (model.TrueBcn(i, j) < 150) continue;
            ++compared;
            EXPECT_GE(error, 0.02) << i << "," << j;
            EXPECT_LE(error, 0.12) << i << "," << j;
        }
    EXPECT_GT(compared, 100);

    // Written once: an equal file is left alone, another one replaced.
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(model.WriteFirmwareImage(path));
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not an image");
    }
    ASSERT_TRUE(model.WriteFirmwareImage(path));
    EXPECT_EQ(QFileInfo(path).size(), 65536);
    QString error;
    EXPECT_FALSE(model.WriteFirmwareImage(dir.filePath(QStringLiteral("no/such/ecu.bin")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Axes the image format cannot hold are refused rather than written wrong.
TEST(EcuFirmwareImage, RefusesAxesTheFormatCannotHold) {
    const TEcuEngineModel model;
    const TEcuFirmwareTables good = model.Firmware();
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildFirmwareImage(good, image));
    ASSERT_EQ(image.size(), 65536u);
    struct TCase {
        const char* Name;
        void (*Spoil)(TEcuFirmwareTables&);
    };
    const TCase cases[] = {
        {"step 25", [](TEcuFirmwareTables& t) { t.StepRpm = 25; }},
        {"speed off the step", [](TEcuFirmwareTables& t) { t.Rpm[3] += 7; }},
        {"speed falling", [](TEcuFirmwareTables& t) { t.Rpm[4] = t.Rpm[3]; }},
        {"speed beyond 255 steps", [](TEcuFirmwareTables& t) { t.Rpm[15] = 7680; }},
        {"top speed below 255 steps", [](TEcuFirmwareTables& t) { t.Rpm[15] = 7620; }},
        {"throttle beyond 100", [](TEcuFirmwareTables& t) { t.Dros[15] = 101; }},
        {"throttle falling", [](TEcuFirmwareTables& t) { t.Dros[1] = 0; }},
    };
    for (const TCase& c : cases) {
        TEcuFirmwareTables t = good;
        c.Spoil(t);
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(BuildFirmwareImage(t, out)) << c.Name;
        EXPECT_EQ(out.size(), 3u) << c.Name; // untouched
    }
}

TEST(EcuSimArgs, GoodAndBadCommandLines) {
    TEcuSimArgs args;
    std::string error;
    ASSERT_TRUE(ParseEcuSimArgs({"--wire-time", "--drop", "0.1", "--delay-ms", "20",
                                 "--silent-after", "5", "--refuse-speed", "--seed", "9"},
                                args, &error))
        << error;
    EXPECT_TRUE(args.Sim.WireTime);
    EXPECT_DOUBLE_EQ(args.Sim.Drop, 0.1);
    EXPECT_EQ(args.Sim.DelayMs, 20);
    EXPECT_EQ(args.Sim.Behaviour.SilentAfter, 5);
    EXPECT_TRUE(args.Sim.Behaviour.RefuseSpeed);
    EXPECT_EQ(args.Sim.Seed, 9u);
    EXPECT_EQ(args.Sim.Model.Drive, TEcuDrive::Sweep);
    EXPECT_FALSE(args.Sim.Model.Ideal);
    ASSERT_TRUE(
        ParseEcuSimArgs({"--drive", "road", "--firmware", "ecu.bin", "--ideal"}, args, &error))
        << error;
    EXPECT_TRUE(args.Sim.Model.Ideal);
    EXPECT_EQ(args.Sim.Model.Drive, TEcuDrive::Road);
    EXPECT_EQ(args.Firmware, "ecu.bin");

    const std::vector<std::vector<std::string>> bad = {{"--drop"},
                                                       {"--drop", "1.5"},
                                                       {"--corrupt", "x"},
                                                       {"--negative", "-1"},
                                                       {"--delay-ms", "-3"},
                                                       {"--silent-after", "2.5"},
                                                       {"--tick-ms", "0"},
                                                       {"--time-scale", "nan"},
                                                       {"--bogus"},
                                                       {"--drive", "fast"},
                                                       {"--drive"},
                                                       {"--firmware"},
                                                       {"extra"},
                                                       {"--delay-ms", "99999999"}};
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(ParseEcuSimArgs(b, args, &error)) << b[0];
        EXPECT_FALSE(error.empty()) << b[0];
    }
}

#ifdef ORVALIS_ECUSIM_BINARY
TEST(EcuSimProgram, ServesTheWorkerAndStopsOnSignals) {
    QProcess sim;
    sim.start(QStringLiteral(ORVALIS_ECUSIM_BINARY), {"--warm", "--tick-ms", "100"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    {
        TWorkerRun run(device);
        run.Start();
        EXPECT_TRUE(run.WaitFor(StatusNewData, 3, 5000)) << CodesText(run.Codes());
    }
    ::kill(static_cast<pid_t>(sim.processId()), SIGINT);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardError().contains("live data"));

    QProcess bad;
    bad.start(QStringLiteral(ORVALIS_ECUSIM_BINARY), {"--corrupt", "7"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("Usage"));
}
#endif

// The simulated wideband controller on the simulated engine, headless in model time: what the
// tuner parses of it follows the engine's true lambda at the sensor, the configured delay later,
// and the delay estimate finds that delay from the ECU's narrowband.
#include "EcuEngineModel.h"
#include "EcuSimArgs.h"
#include "EcuWideband.h"
#include "EcuWidebandServer.h"
#include "UWidebandDelay.h"
#include "UWidebandParser.h"
#include "WidebandLinkRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
struct TDriveRun {
    std::vector<double> Truth; // the lambda at the sensor every 10 ms
    std::vector<bool> FullLoad;
    std::vector<TNarrowbandSample> Narrowband;
    std::vector<TWidebandReading> Readings;
    TWidebandStreamStats Stats;
};

constexpr int kStepMs = 10;

TDriveRun Drive(TWidebandProtocol Protocol, int DelayMs, int Seconds) {
    TEcuModelOptions o;
    o.Warm = true;
    o.Drive = TEcuDrive::NearNode;
    o.Seed = 3;
    const TEcuEngineModel engine(o);
    TEcuWidebandOptions w;
    w.Protocol = Protocol;
    w.DelayMs = DelayMs;
    w.Seed = 3;
    TEcuWideband controller(w);
    auto parser = MakeWidebandParser(Protocol, 14.7);
    TDriveRun run;
    for (int ms = 0; ms <= Seconds * 1000; ms += kStepMs) {
        const TEcuEngineState s = engine.StateAt(ms / 1000.0);
        run.Truth.push_back(s.SensorLambda);
        run.FullLoad.push_back(s.PowerEnrichment);
        const std::vector<uint8_t> bytes = controller.Step(ms, s.SensorLambda);
        // The port hands bytes over in pieces of any size.
        for (size_t at = 0; at < bytes.size(); at += 5)
            parser->Feed(bytes.data() + at, std::min<size_t>(5, bytes.size() - at), ms,
                         run.Readings);
        if (ms % 200 == 0) { // the ECU's live data, five times a second
            TNarrowbandSample n;
            n.TimeMs = ms;
            n.Rich = s.O2Status;
            n.ClosedLoop = s.ClosedLoop;
            run.Narrowband.push_back(n);
        }
    }
    run.Stats = parser->Stats();
    return run;
}

// RMS of the valid readings against the truth Lag ms before them.
double RmsAtLag(const TDriveRun& run, int Lag) {
    double sum = 0;
    int n = 0;
    for (const TWidebandReading& r : run.Readings) {
        const int64_t at = (r.TimeMs - Lag) / kStepMs;
        if (!r.IsValid() || at < 0) continue;
        const double d = r.Lambda - run.Truth[static_cast<size_t>(at)];
        sum += d * d;
        ++n;
    }
    return n > 0 ? std::sqrt(sum / n) : 1;
}
} // namespace

TEST(WidebandSim, ReadingsTrackTheEngineAndTheDelayIsFound) {
    struct Case {
        TWidebandProtocol Protocol;
        int DelayMs;
    };
    for (const Case c :
         {Case{TWidebandProtocol::Innovate, 150}, Case{TWidebandProtocol::Text, 350}}) {
        SCOPED_TRACE(testing::Message() << WidebandProtocolName(c.Protocol).toStdString() << " "
                                        << c.DelayMs << " ms");
        // Fifteen minutes of the road drive, its two kick-downs to full throttle among them.
        const TDriveRun run = Drive(c.Protocol, c.DelayMs, 900);
        ASSERT_GT(run.Readings.size(), 3000u);
        // The heater's warm-up first, then readings.
        EXPECT_EQ(run.Readings.front().State, TWidebandState::Warming);
        const auto firstValid = std::find_if(run.Readings.begin(), run.Readings.end(),
                                             [](const TWidebandReading& r) { return r.IsValid(); });
        ASSERT_NE(firstValid, run.Readings.end());
        EXPECT_NEAR(static_cast<double>(firstValid->TimeMs), 4000, 110);

        // The readings follow the truth best at the configured delay, within the noise.
        int bestLag = 0;
        for (int lag = 0; lag <= 800; lag += kStepMs)
            if (RmsAtLag(run, lag) < RmsAtLag(run, bestLag)) bestLag = lag;
        EXPECT_NEAR(bestLag, c.DelayMs, 30);
        EXPECT_LT(RmsAtLag(run, c.DelayMs), 0.01);
        EXPECT_GT(RmsAtLag(run, 0), RmsAtLag(run, c.DelayMs));

        // Faults now and then, found and skipped; every other reading valid.
        const auto errors =
            std::count_if(run.Readings.begin(), run.Readings.end(), [](const TWidebandReading& r) {
                return r.State == TWidebandState::Error;
            });
        if (c.Protocol == TWidebandProtocol::Innovate) {
            EXPECT_GT(errors, 2);
            EXPECT_EQ(run.Stats.BadBytes, 0u);
        } else {
            EXPECT_GT(run.Stats.BadFrames, 2u);
        }

        // At full throttle the ECU enriches to the firmware's target AFR of 12.8, missed by as
        // much as the firmware's fuel table misses the engine's need.
        std::vector<double> full;
        for (const TWidebandReading& r : run.Readings) {
            const int64_t at = (r.TimeMs - c.DelayMs) / kStepMs;
            // Held at full load for a second, so the gas at the sensor is the enriched one.
            if (r.IsValid() && at >= 100 &&
                std::all_of(run.FullLoad.begin() + at - 100, run.FullLoad.begin() + at + 1,
                            [](bool f) { return f; }))
                full.push_back(r.Afr);
        }
        ASSERT_GT(full.size(), 20u);
        std::nth_element(full.begin(), full.begin() + full.size() / 2, full.end());
        EXPECT_NEAR(full[full.size() / 2], 12.8, 12.8 * 0.1);

        const TWidebandDelayEstimate e = EstimateWidebandDelay(run.Narrowband, run.Readings);
        ASSERT_FALSE(e.NotEnoughData);
        EXPECT_NEAR(e.DelayMs, c.DelayMs, 50);
        EXPECT_GT(e.Quality, 0.4);
    }
}

TEST(WidebandSim, Arguments) {
    TEcuSimArgs a;
    std::string error;
    ASSERT_TRUE(
        ParseEcuSimArgs({"--wideband-link", "/tmp/wb", "--wideband-protocol", "text",
                         "--wideband-delay-ms", "200", "--wideband-warmup-s", "2.5", "--seed", "7"},
                        a, &error))
        << error;
    EXPECT_EQ(a.WidebandLink, "/tmp/wb");
    EXPECT_EQ(a.Wideband.Protocol, TWidebandProtocol::Text);
    EXPECT_EQ(a.Wideband.DelayMs, 200);
    EXPECT_DOUBLE_EQ(a.Wideband.WarmupSeconds, 2.5);
    EXPECT_EQ(a.Wideband.Seed, 7u);
    struct Bad {
        std::vector<std::string> Args;
        const char* Says;
    };
    const Bad bad[] = {
        {{"--wideband-protocol", "lc1"}, "innovate or text"},
        {{"--wideband-link", "/tmp/wb", "--wideband-delay-ms", "1500"}, "0 to 1000"},
        {{"--wideband-delay-ms", "100"}, "needs --wideband-link"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(ParseEcuSimArgs(b.Args, a, &error));
        EXPECT_NE(error.find(b.Says), std::string::npos) << error;
    }
}

// The link on the real serial port against the simulated controller's pseudo-terminal: it
// reads the controller's warm-up and readings, and tells of the device pulled out.
TEST(WidebandSim, LinkOverAPseudoTerminal) {
    TEcuWidebandOptions w;
    w.WarmupSeconds = 0.3;
    w.FaultChance = 0;
    TEcuWidebandServer server(w, [] { return 0.9; });
    std::string error;
    ASSERT_TRUE(server.Open(&error)) << error;
    ASSERT_TRUE(server.Start());

    TLinkRun run;
    run.Link.PortMaker = nullptr;
    run.Link.Device = QString::fromStdString(server.DevicePath());
    run.Link.start();
    ASSERT_TRUE(run.WaitFor(TWidebandEvent::TKind::Receiving));
    server.Vanish();
    ASSERT_TRUE(run.WaitFor(TWidebandEvent::TKind::Vanished));
    run.Stop();
    EXPECT_EQ(run.Kinds().front(), TWidebandEvent::TKind::Opened);
    EXPECT_EQ(run.Count(TWidebandEvent::TKind::Warming), 1u);
    EXPECT_EQ(run.Last(TWidebandEvent::TKind::Vanished).Failure.Kind,
              TPortOpenFailure::TKind::NotFound);
    ASSERT_FALSE(run.Readings.empty());
    EXPECT_NEAR(run.Readings.back().Lambda, 0.9, 0.02);
}

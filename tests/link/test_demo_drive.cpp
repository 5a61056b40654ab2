// The demo's simulated drive run through the tuner's own learning road in model time: what a
// user sees in the first minutes of the demo, without waiting for them.
#include "EcuDemoOptions.h"
#include "EcuEngineModel.h"
#include "UGridGeometry.h"
#include "UObjLogItem.h"
#include "UObjStudy.h"
#include "UTunerState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {
// Live-data answers the demo's link gets in a real second: the query pause of the default
// settings (100 ms) plus the exchange. The demo measured about 8.8; a slower machine gets fewer.
constexpr double kAnswersPerSecond = 8.0;
constexpr double kDemoSeconds = 180;

struct TDriveRun {
    int Answers = 0;
    int Kept = 0;
    int OverrunAbove5000 = 0; // samples, kept or not
    int FullThrottle = 0;
    int UnsteadyKept = 0;
    bool RecordShown = false;
};
} // namespace

TEST(DemoDrive, TeachesAHundredPointsInThreeMinutesOnItsOwnFirmware) {
    const TEcuSimOptions options = DemoEcuOptions();
    const TEcuEngineModel model(options.Model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo-ecu.bin"));
    ASSERT_TRUE(model.WriteFirmwareImage(path));

    auto firmware = std::make_unique<TObjCtpProgram>(path);
    ASSERT_TRUE(firmware->Parse()) << firmware->ParseError.toStdString();
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    state.UseImportedProgram(std::move(firmware));

    TObjStudy study;
    study.Reset();
    TDriveRun run;
    run.Answers = static_cast<int>(kDemoSeconds * kAnswersPerSecond);
    for (int n = 1; n <= run.Answers; ++n) {
        const std::vector<uint8_t> bytes = model.LiveData(n * options.TickMs / 1000.0);
        TBufLogItem block{};
        std::copy(bytes.begin(), bytes.end(), block.begin());
        TObjLogItem item(block, static_cast<uint32_t>(n * 100 / kAnswersPerSecond));
        state.ProcessLogItem(item, study);
        const bool closedAbove5000 = item.ItemRPM > 5000 && item.ItemDros < 1;
        const bool fullThrottle = item.ItemDros >= 90;
        run.OverrunAbove5000 += closedAbove5000;
        run.FullThrottle += fullThrottle;
        // Full throttle at idle speed: the drive never even goes there.
        EXPECT_FALSE(fullThrottle && item.ItemRPM < 1500) << "answer " << n;
        if (!item.AdditIsSave) continue;
        ++run.Kept;
        run.UnsteadyKept += closedAbove5000 || fullThrottle;
        run.RecordShown |= state.GetStatusLine().Text == QStringLiteral("ЗАПИСЬ");
    }

    const int minHit = state.GetSettings().Study.MinHit;
    int taught = 0, closer = 0;
    for (const TObjRt& rt : state.GetRtList().Items) {
        const int i = RtRpmIndex(rt.RtNum);
        const int j = RtDrosIndex(rt.RtNum);
        const bool overrun = j == 0 && i >= 13;
        const bool lugging = j >= 14 && i <= 3;
        EXPECT_FALSE((overrun || lugging) && rt.GetHitCount() > 0)
            << "point " << i << "," << j << " learned " << rt.GetHitCount() << " samples";
        if (rt.GetHitCount() < static_cast<uint32_t>(minHit)) continue;
        ++taught;
        // The learned filling moves from the firmware's toward the engine's.
        const int truth = model.TrueBcn(i, j);
        closer += std::abs(rt.GetBcnLog() - truth) < std::abs(model.FirmwareBcn(i, j) - truth);
    }
    EXPECT_GE(taught, 100) << run.Kept << " samples kept of " << run.Answers;
    std::printf("demo drive: %d points taught (MinHit %d) by %d answers, %d samples kept\n", taught,
                minHit, run.Answers, run.Kept);
    EXPECT_GE(closer, taught * 9 / 10);
    EXPECT_TRUE(run.RecordShown);
    // The states that must not teach were driven through, and taught nothing.
    EXPECT_GT(run.OverrunAbove5000, 10);
    EXPECT_GT(run.FullThrottle, 10);
    EXPECT_EQ(run.UnsteadyKept, 0);
}

// The drive is a road's, not a raster: it stops at idle, pulls away through the gears, cruises
// at several road speeds, coasts with fuel cut and kicks down now and then, and never opens
// fully at low speed.
TEST(DemoDrive, IsARoadDrive) {
    const TEcuEngineModel model(DemoEcuOptions().Model);
    std::set<int> cruiseSpeeds;
    double idle = 0, cut = 0, full = 0, top = 0;
    const double step = 0.05;
    for (double t = model.WarmupEnd(); t < model.WarmupEnd() + model.RoadLapSeconds(); t += step) {
        const TEcuEngineState s = model.StateAt(t);
        idle += s.Idle && s.Speed == 0 ? step : 0;
        cut += s.FuelCut ? step : 0;
        full += s.Throttle >= 90 ? step : 0;
        top = std::max(top, s.Speed);
        if (s.NodeRpm >= 0) cruiseSpeeds.insert(static_cast<int>(s.Speed / 10));
        ASSERT_FALSE(s.Throttle >= 90 && s.Rpm < 2000) << "t=" << t;
        ASSERT_FALSE(s.Speed > 0 && s.Rpm < 700) << "t=" << t;
    }
    EXPECT_GT(idle, 8);
    EXPECT_GT(cut, 20);
    EXPECT_GT(full, 2);
    EXPECT_GE(cruiseSpeeds.size(), 5u);
    EXPECT_GT(top, 100);
    EXPECT_LT(top, 200);
}

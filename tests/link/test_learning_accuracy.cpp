// The learning conditions that keep the canister purge and the warm-up out of the tables do
// keep them out: on the closed-loop engine, switching either off makes the learned PCN worse.
#include "AccuracyReport.h"
#include "EcuLearningRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// PCN error (RMS %) over the trusted points after ten minutes of the road drive.
double LearnedPcnError(bool Cold, const std::function<void(TObjSettings&)>& Configure) {
    TEcuModelOptions options;
    options.Drive = TEcuDrive::Road;
    options.Warm = !Cold;
    options.WarmupSeconds = 300;
    const TEcuEngineModel model(options);
    TEcuLearningRun run;
    run.Seconds = 600;
    run.Configure = Configure;
    QString error;
    const auto state = RunEcuLearning(model, run, &error);
    EXPECT_TRUE(state) << error.toStdString();
    if (!state) return 0;
    const TAccuracy a = MeasureAccuracy(state->GetRtList(), state->GetSettings().Study.MinHit,
                                        EcuTruthTables(model));
    // Enough trusted points to compare (the cold start trusts fewer: one visit each).
    EXPECT_GT(a.Trusted, 15);
    return a.Pcn.Learned.Rms();
}
} // namespace

TEST(LearningConditions, PurgeAndCoolantConditionsKeepTheirBiasOut) {
    const double purgeOn = LearnedPcnError(false, nullptr);
    const double purgeOff =
        LearnedPcnError(false, [](TObjSettings& s) { s.Control.Adsorber = false; });
    const double coolantOn = LearnedPcnError(true, nullptr);
    const double coolantOff =
        LearnedPcnError(true, [](TObjSettings& s) { s.Control.TWAT = false; });
    std::printf("learned PCN, RMS %% off the truth: purge condition on %.3f, off %.3f; coolant "
                "condition on %.3f, off %.3f\n",
                purgeOn, purgeOff, coolantOn, coolantOff);
    EXPECT_LT(purgeOn, purgeOff);
    EXPECT_LT(coolantOn, coolantOff);
}

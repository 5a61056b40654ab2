#include "UObjRt.h"
#include "UObjStudy.h"
#include "URtTrust.h"
#include "UStudyConditions.h"

#include <gtest/gtest.h>

namespace {
// A warm, running engine at a node of the built-in grid; the narrowband conditions as given.
TObjLogItem Sample(const TObjCtpProgram& model, bool closedLoop, float alf) {
    TObjLogItem s;
    s.ItemRPM = 840;
    s.ItemDros = 23;
    TObjStudy::ReadMessageParseRT(s, model);
    s.FlagEngine = true;
    s.FlagO2Start = closedLoop;
    s.FlagO2Zone = closedLoop;
    s.ItemTWAT = 90;
    s.ItemALF = alf;
    s.ItemKoef = 1.02f;
    s.ItemFlowAirCycle = 100;
    return s;
}

TObjLogItem Judged(TObjLogItem s, TSampleWbState state, float lambda,
                   const TSettingsControl& control = {}) {
    const TObjCtpProgram model;
    TSettingsStudy study;
    study.RpmDrosCycleCount = 0;
    TObjStudy judge;
    s.WbState = static_cast<uint8_t>(state);
    s.WbLambda = lambda;
    judge.ReadMessageCheckStudy(s, model, study, control);
    return s;
}
} // namespace

// Where a reading decides and where the documented conditions stay: open loop at a rich
// target learns only through a valid reading; without a wideband nothing changes.
TEST(WidebandLearning, AValidReadingStandsInForTheNarrowbandConditions) {
    const TObjCtpProgram model;
    TSettingsControl off;
    off.Wideband = false;
    const struct {
        const char* what;
        bool closedLoop;
        float alf;
        TSampleWbState state;
        TSettingsControl control;
        bool kept, byWideband;
    } cases[] = {
        {"no wideband, open loop", false, 12.5f, TSampleWbState::None, {}, false, false},
        {"valid reading, open loop", false, 12.5f, TSampleWbState::Valid, {}, true, true},
        // In the closed loop at 14.7 the narrowband learns, as without a wideband.
        {"valid reading, closed loop", true, 14.7f, TSampleWbState::Valid, {}, false, false},
        {"warming sensor, closed loop", true, 14.7f, TSampleWbState::Warming, {}, false, false},
        {"warming sensor, open loop", false, 12.5f, TSampleWbState::Warming, {}, false, false},
        {"no data, enriched in the loop's zone",
         true,
         12.5f,
         TSampleWbState::NoData,
         {},
         false,
         false},
        {"valid, enriched in the loop's zone", true, 12.5f, TSampleWbState::Valid, {}, true, true},
        {"switch off, open loop", false, 12.5f, TSampleWbState::Valid, off, false, false},
    };
    for (const auto& c : cases) {
        const TObjLogItem s = Judged(Sample(model, c.closedLoop, c.alf), c.state, 0.9f, c.control);
        EXPECT_EQ(s.AdditIsSave, c.kept) << c.what;
        EXPECT_EQ(s.AdditWideband, c.byWideband) << c.what;
    }
}

// The coefficient a sample teaches: the ECU's, times measured over aimed lambda.
TEST(WidebandLearning, TheMeasuredMixtureCorrectsTheCoefficient) {
    const TObjCtpProgram model;
    // Aimed at 12.5 (lambda 0.850), measured 0.901: 6 % leaner than aimed, 6 % more fuel.
    const TObjLogItem s = Judged(Sample(model, false, 12.5f), TSampleWbState::Valid, 0.901f);
    ASSERT_TRUE(s.AdditWideband);
    EXPECT_NEAR(SampleKoef(s), 1.02 * 0.901 / (12.5 / 14.7), 1e-5);
    TObjRt point;
    point.AddLogItem(s);
    EXPECT_NEAR(point.GetKoefLog(), SampleKoef(s), 1e-6);
    // Without a wideband the coefficient is the ECU's, bit for bit.
    const TObjLogItem plain = Judged(Sample(model, true, 14.7f), TSampleWbState::None, 0);
    EXPECT_EQ(SampleKoef(plain), plain.ItemKoef);
}

// The counts: a narrowband condition that stepped aside is no reason; the wideband's own is.
TEST(WidebandLearning, CountsNameTheWidebandAndNotTheConditionsItReplaced) {
    const TObjCtpProgram model;
    const TSettingsControl control;
    TRtCounts counts;
    counts.Count(Judged(Sample(model, false, 12.5f), TSampleWbState::Valid, 0.9f), control);
    counts.Count(Judged(Sample(model, false, 12.5f), TSampleWbState::Warming, 0), control);
    counts.Count(Judged(Sample(model, false, 12.5f), TSampleWbState::None, 0), control);
    EXPECT_EQ(counts.Seen, 3u);
    EXPECT_EQ(counts.Kept, 1u);
    EXPECT_EQ(counts.WidebandSeen, 2u);
    EXPECT_EQ(counts.FailedWideband, 1u);
    const auto& c = StudyConditions();
    for (size_t k = 0; k < c.size(); ++k) {
        if (c[k].Flag == &TObjLogItem::StudyO2Start || c[k].Flag == &TObjLogItem::StudyAlf) {
            EXPECT_EQ(counts.Failed[k], 1u) << c[k].Key; // the sample without a wideband only
        }
    }
}

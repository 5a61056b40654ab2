#include "UGridGeometry.h"
#include "UObjStudy.h"

#include <gtest/gtest.h>

namespace {
TObjLogItem Sample(int rpm, int dros) {
    TObjLogItem s;
    s.ItemRPM = static_cast<uint16_t>(rpm);
    s.ItemDros = static_cast<uint8_t>(dros);
    return s;
}

TObjLogItem Classified(int rpm, int dros, const TObjCtpProgram& model) {
    TObjLogItem s = Sample(rpm, dros);
    TObjStudy::ReadMessageParseRT(s, model);
    return s;
}

// A sample every condition accepts, at the given point of the built-in grid.
TObjLogItem Good(const TObjCtpProgram& model, int rpm = 840, int dros = 23) {
    TObjLogItem s = Classified(rpm, dros, model);
    s.FlagEngine = true;
    s.FlagO2Start = true;
    s.FlagO2Zone = true;
    s.ItemTWAT = 90;
    return s;
}
} // namespace

TEST(Classification, SpeedAndThrottleIndexes) {
    const TObjCtpProgram model;
    const struct {
        int rpm, dros, i, j;
    } cases[] = {
        {660, 0, 0, 0},    {661, 0, 1, 0},     {500, 0, 0, 0},     {8000, 0, 15, 0},
        {7650, 0, 15, 0},  {600, 1, 0, 1},     {600, 19, 0, 7},    {600, 20, 0, 8},
        {600, 40, 0, 10},  {600, 41, 0, 11},   {600, 100, 0, 15},  {600, 255, 0, 15},
        {4000, 30, 11, 9}, {7005, 90, 14, 15}, {7006, 90, 15, 15},
    };
    for (const auto& c : cases) {
        const TObjLogItem s = Classified(c.rpm, c.dros, model);
        EXPECT_EQ(s.AdditRtRpm, c.i) << c.rpm << " " << c.dros;
        EXPECT_EQ(s.AdditRtDros, c.j) << c.rpm << " " << c.dros;
        EXPECT_EQ(s.AdditRtNum, RtNumOf(c.i, c.j));
    }
}

TEST(Conditions, Radius) {
    const TObjCtpProgram model;
    const struct {
        int rpm, dros, radiusRpm, radiusDros;
        bool inside;
    } cases[] = {
        {880, 23, 50, 100, false}, // 840 node, R = round(37.5) = 38
        {878, 23, 50, 100, true},
        {840, 25, 100, 50, true}, // 23 node, C = round up(1.5) = 2
        {840, 26, 100, 50, false},
        {840, 23, 0, 0, true}, // radius 0: exactly at the node only
        {841, 23, 0, 0, false},
        {840, 24, 0, 0, false},
        {540, 0, 100, 100, true}, // below the first node: spacing to 720, radius 60
        {539, 0, 100, 100, false},
        {500, 0, 100, 100, false},
        {780, 3, 100, 100, true}, // the midpoint on the node's side
        // Speed radius rounded, halves to even: 840 node, 0.75 x radius.
        {862, 23, 30, 100, true}, // R = round(22.5) = 22
        {863, 23, 30, 100, false},
        {842, 23, 3, 100, true}, // R = round(2.25) = 2
        {843, 23, 3, 100, false},
        {841, 23, 1, 100, true}, // R = round(0.75) = 1
        // Throttle radius rounded up.
        {840, 3, 100, 25, true},  // 4 node towards 2: C = round up(0.25) = 1
        {840, 53, 100, 50, true}, // 56 node towards 46: C = round up(2.5) = 3
        {840, 52, 100, 50, false},
    };
    for (const auto& c : cases) {
        TSettingsStudy st;
        st.RpmDrosRadiusRPM = c.radiusRpm;
        st.RpmDrosRadiusDros = c.radiusDros;
        TObjStudy study;
        TObjLogItem s = Classified(c.rpm, c.dros, model);
        study.ReadMessageCheckStudy(s, model, st, TSettingsControl{});
        EXPECT_EQ(s.StudyRpmDrosRadius, c.inside) << c.rpm << " " << c.dros;
    }
}

TEST(Conditions, StationarityCountsSamplesInARow) {
    const TObjCtpProgram model;
    TSettingsStudy st;
    st.RpmDrosCycleCount = 4;
    TObjStudy study;
    TObjLogItem other = Classified(4000, 30, model);
    study.ReadMessageCheckStudy(other, model, st, TSettingsControl{});
    std::vector<bool> seen;
    for (int k = 0; k < 5; ++k) {
        TObjLogItem s = Classified(600, 8, model); // point 4
        study.ReadMessageCheckStudy(s, model, st, TSettingsControl{});
        seen.push_back(s.StudyRpmDrosStan);
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, true}));

    study.Reset();
    st.RpmDrosCycleCount = 1;
    TObjLogItem first = Classified(600, 0, model); // point 0, the state's starting point
    study.ReadMessageCheckStudy(first, model, st, TSettingsControl{});
    EXPECT_TRUE(first.StudyRpmDrosStan);

    st.RpmDrosCycleCount = 0;
    TObjLogItem any = Classified(5000, 50, model);
    study.ReadMessageCheckStudy(any, model, st, TSettingsControl{});
    EXPECT_TRUE(any.StudyRpmDrosStan);
    st.RpmDrosCycleCount = -1; // unsigned comparison: never reached
    study.ReadMessageCheckStudy(any, model, st, TSettingsControl{});
    EXPECT_FALSE(any.StudyRpmDrosStan);
}

TEST(Conditions, OxygenSwitching) {
    const TObjCtpProgram model;
    const auto run = [&](TSettingsStudy st, std::vector<std::pair<bool, bool>> flags) {
        TObjStudy study;
        study.Reset();
        std::vector<bool> out;
        for (auto [status, last] : flags) {
            TObjLogItem s = Classified(840, 23, model);
            s.FlagO2Status = status;
            s.FlagO2LastStatus = last;
            study.ReadMessageCheckStudy(s, model, st, TSettingsControl{});
            out.push_back(s.StudyO2Stan);
        }
        return out;
    };
    TSettingsStudy st;
    st.O2CycleCount = 3;
    st.O2CountSwitch = 2;
    st.O2LastCycle = false;
    EXPECT_EQ(run(st, {{true, false}, {false, false}, {true, false}}),
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ(run(st, {{true, false}, {true, false}, {false, false}}),
              (std::vector<bool>{false, false, false}));

    // Against the previous-cycle state of the sample before: each mismatch counts.
    st.O2LastCycle = true;
    st.O2CountSwitch = 2;
    EXPECT_EQ(run(st, {{true, false}, {true, false}}), (std::vector<bool>{false, true}));
    EXPECT_EQ(run(st, {{false, false}, {false, false}}), (std::vector<bool>{false, false}));

    st.O2CycleCount = 0;
    st.O2CountSwitch = 0;
    EXPECT_EQ(run(st, {{true, true}}), std::vector<bool>{true});
    st.O2CountSwitch = 1;
    EXPECT_EQ(run(st, {{true, false}, {false, true}}), (std::vector<bool>{false, false}));
    st.O2CycleCount = -1; // a negative length from the file counts as 0
    EXPECT_EQ(run(st, {{true, false}, {false, true}}), (std::vector<bool>{false, false}));
    st.O2CountSwitch = 0;
    EXPECT_EQ(run(st, {{true, false}, {false, true}}), (std::vector<bool>{true, true}));
}

// The previous-cycle comparison on its own: the sensor's state never changes between samples,
// so every count comes from a sample's state against the previous-cycle state that the sample
// before it reported (after a reset, the kept entry: false).
TEST(Conditions, OxygenAgainstThePreviousCycle) {
    const TObjCtpProgram model;
    using TFlags = std::vector<std::pair<bool, bool>>; // FlagO2Status, FlagO2LastStatus
    // One differing report is compared by the next O2.CycleCount samples, then leaves.
    const TFlags once = {{false, false}, {false, true},  {false, false},
                         {false, false}, {false, false}, {false, false}};
    // Every report differs: the count grows with the history.
    const TFlags always = {{true, false}, {true, false}, {true, false}};
    const struct {
        bool lastCycle;
        int countSwitch;
        TFlags flags;
        std::vector<bool> stan;
    } cases[] = {
        {true, 1, once, {false, false, true, true, true, false}},
        {false, 1, once, {false, false, false, false, false, false}},
        {true, 3, always, {false, false, true}},
        {true, 2, always, {false, true, true}},
    };
    for (const auto& c : cases) {
        TSettingsStudy st;
        st.O2CycleCount = 3;
        st.O2CountSwitch = c.countSwitch;
        st.O2LastCycle = c.lastCycle;
        TObjStudy study;
        study.Reset();
        std::vector<bool> stan;
        for (auto [status, last] : c.flags) {
            TObjLogItem s = Classified(840, 23, model);
            s.FlagO2Status = status;
            s.FlagO2LastStatus = last;
            study.ReadMessageCheckStudy(s, model, st, TSettingsControl{});
            stan.push_back(s.StudyO2Stan);
        }
        EXPECT_EQ(stan, c.stan) << "LastCycle " << c.lastCycle << ", CountSwitch " << c.countSwitch
                                << ", " << c.flags.size() << " samples";
    }
}

TEST(Conditions, ResetKeepsNewestPreviousCycleState) {
    TObjStudy study;
    study.StudyLastRt = 9;
    study.StudyRDCycles = 4;
    study.StudyO2Stan = {true, false};
    study.StudyO2StanLast = {true, false, false};
    study.Reset();
    EXPECT_EQ(study.StudyLastRt, 0);
    EXPECT_EQ(study.StudyRDCycles, 0u);
    EXPECT_TRUE(study.StudyO2Stan.empty());
    EXPECT_EQ(study.StudyO2StanLast, TArrayBoolean{true});
    study.StudyO2StanLast.clear();
    study.Reset();
    EXPECT_EQ(study.StudyO2StanLast, TArrayBoolean{false});
}

TEST(Conditions, FlagsMixtureTemperatureAndTheSwitches) {
    const TObjCtpProgram model;
    TSettingsStudy st;
    st.RpmDrosCycleCount = 0;
    st.O2CountSwitch = 0;
    TObjStudy study;

    TObjLogItem good = Good(model);
    study.ReadMessageCheckStudy(good, model, st, TSettingsControl{});
    EXPECT_TRUE(good.AdditIsSave);

    const struct {
        const char* what;
        void (*spoil)(TObjLogItem&);
        bool TObjLogItem::*condition;
        bool TSettingsControl::*control;
    } cases[] = {
        {"engine", [](TObjLogItem& s) { s.FlagEngine = false; }, &TObjLogItem::StudyEngine,
         &TSettingsControl::EngineWork},
        {"closed loop", [](TObjLogItem& s) { s.FlagO2Zone = false; }, &TObjLogItem::StudyO2Start,
         &TSettingsControl::O2Start},
        {"rich", [](TObjLogItem& s) { s.ItemALF = 14.7574f; }, &TObjLogItem::StudyAlf,
         &TSettingsControl::Alf},
        {"lean", [](TObjLogItem& s) { s.ItemALF = 14.6426f; }, &TObjLogItem::StudyAlf,
         &TSettingsControl::Alf},
        {"cold", [](TObjLogItem& s) { s.ItemTWAT = 79; }, &TObjLogItem::StudyTWAT,
         &TSettingsControl::TWAT},
        {"purge", [](TObjLogItem& s) { s.FlagAdsorber = true; }, &TObjLogItem::StudyAdsorber,
         &TSettingsControl::Adsorber},
        {"fuel cut", [](TObjLogItem& s) { s.FlagFuelBlock = true; }, &TObjLogItem::StudyFuel,
         &TSettingsControl::Fuel},
        {"radius", [](TObjLogItem& s) { s.ItemRPM = 900; }, &TObjLogItem::StudyRpmDrosRadius,
         &TSettingsControl::RadiusRpmDros},
    };
    for (const auto& c : cases) {
        TSettingsStudy narrow = st;
        narrow.RpmDrosRadiusRPM = 50;
        TObjLogItem s = Good(model);
        c.spoil(s);
        study.ReadMessageCheckStudy(s, model, narrow, TSettingsControl{});
        EXPECT_FALSE(s.*c.condition) << c.what;
        EXPECT_FALSE(s.AdditIsSave) << c.what;

        TSettingsControl off;
        off.*c.control = false;
        TObjLogItem again = Good(model);
        c.spoil(again);
        study.ReadMessageCheckStudy(again, model, narrow, off);
        EXPECT_FALSE(again.*c.condition) << c.what << ": still computed";
        EXPECT_TRUE(again.AdditIsSave) << c.what << ": switched off, never blocks";
    }

    // The coolant threshold itself is warm enough, also below zero.
    for (const int twat : {80, -10}) {
        TSettingsStudy threshold = st;
        threshold.Twat = twat;
        for (const int delta : {0, -1}) {
            TObjLogItem s = Good(model);
            s.ItemTWAT = static_cast<int16_t>(twat + delta);
            study.ReadMessageCheckStudy(s, model, threshold, TSettingsControl{});
            EXPECT_EQ(s.StudyTWAT, delta == 0) << twat << " + " << delta;
            EXPECT_EQ(s.AdditIsSave, delta == 0) << twat << " + " << delta;
        }
    }

    TSettingsControl none{false, false, false, false, false, false, false, false, false};
    TObjLogItem stopped = Classified(0, 0, model);
    stopped.FlagEngine = false;
    stopped.FlagFuelBlock = true;
    study.ReadMessageCheckStudy(stopped, model, st, none);
    EXPECT_TRUE(stopped.AdditIsSave);
    EXPECT_FALSE(stopped.StudyEngine);
}

TEST(Conditions, PurgeTailHoldsThePurgeConditionAfterTheFlag) {
    const TObjCtpProgram model;
    TSettingsStudy st;
    st.RpmDrosCycleCount = 0;
    st.O2CountSwitch = 0;
    // Samples in hundredths of a second; the purge is on until 1.00 s.
    const struct {
        const char* what;
        int32_t tail;
        bool timed;
        std::vector<std::pair<uint32_t, bool>> drive; // time, purge flag
        std::vector<bool> purgeMet;                   // StudyAdsorber of each sample
    } cases[] = {
        {"off: the flag alone",
         0,
         true,
         {{50, true}, {100, true}, {120, false}},
         {false, false, true}},
        {"held 5 s",
         5,
         true,
         {{50, true}, {100, true}, {120, false}, {599, false}, {600, false}},
         {false, false, false, false, true}},
        {"a clock that goes back ends it",
         5,
         true,
         {{100, true}, {40, false}, {120, false}},
         {false, true, true}},
        {"huge setting from a file",
         INT32_MAX,
         true,
         {{100, true}, {4000000000u, false}},
         {false, false}},
        {"a log without time", 5, false, {{100, true}, {120, false}}, {false, true}},
        {"no purge seen yet", 5, true, {{0, false}, {20, false}}, {true, true}},
    };
    for (const auto& c : cases) {
        TSettingsStudy study = st;
        study.AdsorberTail = c.tail;
        TObjStudy judge;
        judge.TimedSamples = c.timed;
        for (size_t k = 0; k < c.drive.size(); ++k) {
            TObjLogItem s = Good(model);
            s.CounterTime = c.drive[k].first;
            s.FlagAdsorber = c.drive[k].second;
            judge.ReadMessageCheckStudy(s, model, study, TSettingsControl{});
            EXPECT_EQ(s.StudyAdsorber, c.purgeMet[k]) << c.what << ", sample " << k;
            EXPECT_EQ(s.AdditIsSave, c.purgeMet[k]) << c.what << ", sample " << k;
            // Judged again on a grid, a sample keeps the tail's verdict it had on arrival.
            TObjStudy::JudgeOnGrid(s, model, study, TSettingsControl{});
            EXPECT_EQ(s.StudyAdsorber, c.purgeMet[k]) << c.what << ", sample " << k << " regridded";
        }
    }
    // Reset forgets the purge: a new connection starts without a tail.
    TSettingsStudy held = st;
    held.AdsorberTail = 5;
    TObjStudy judge;
    TObjLogItem purge = Good(model);
    purge.CounterTime = 100;
    purge.FlagAdsorber = true;
    judge.ReadMessageCheckStudy(purge, model, held, TSettingsControl{});
    judge.Reset();
    TObjLogItem after = Good(model);
    after.CounterTime = 120;
    judge.ReadMessageCheckStudy(after, model, held, TSettingsControl{});
    EXPECT_TRUE(after.StudyAdsorber);
}

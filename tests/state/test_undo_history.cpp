// The undo history of the learning, headless: what an undo or a redo does with the samples that
// came after the step (on the same grid and across a firmware import that moved the grid), and
// how far back the history reaches.
#include "TestFirmware.h"
#include "UGridGeometry.h"
#include "UTunerState.h"

#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {
std::unique_ptr<TObjSettings> RadiusOnly() {
    auto s = std::make_unique<TObjSettings>(QString(), false);
    s->Control = {};
    s->Control.EngineWork = s->Control.StanRpmDros = s->Control.StanO2 = false;
    s->Control.O2Start = s->Control.Alf = s->Control.TWAT = false;
    s->Control.Adsorber = s->Control.Fuel = false;
    s->Control.RadiusRpmDros = true;
    s->Study.RpmDrosRadiusRPM = 40;
    s->Study.RpmDrosRadiusDros = 40;
    return s;
}

struct TFeeder {
    TTunerState& State;
    TObjStudy Study;
    uint32_t Time = 0;

    explicit TFeeder(TTunerState& State) : State(State) {}

    void operator()(int Rpm, int Dros, int Times = 1) {
        for (int k = 0; k < Times; ++k) {
            TObjLogItem i;
            i.ItemRPM = static_cast<uint16_t>(Rpm);
            i.ItemDros = static_cast<uint8_t>(Dros);
            i.CounterTime = Time += 37;
            i.ItemKoef = 0.9f + 0.01f * static_cast<float>(Time % 23);
            i.ItemFlowAirCycle = 80.0f + static_cast<float>(Time % 41);
            State.ProcessLogItem(i, Study);
        }
    }
};

// What a point holds, as far as the grid it was judged on tells: samples by their own values
// and their verdict, the learned arrays, the counts and the spread.
using TSample = std::tuple<uint32_t, int, int, int, bool, bool>;
struct TPointView {
    std::vector<TSample> Samples;
    std::vector<uint16_t> Bcn;
    std::vector<float> Koef;
    uint32_t Hits = 0;
    TRtCounts Counts;
    std::tuple<uint32_t, double, double, uint32_t> Spread;
    std::array<double, 4> PlaceCount{}, PlaceRpm{}, PlaceDros{};
    bool operator==(const TPointView&) const = default;
};

std::vector<TPointView> View(const TTunerState& State) {
    std::vector<TPointView> v;
    for (const TObjRt& rt : State.GetRtList().Items) {
        TPointView p;
        for (const TObjLogItem& i : rt.LogList)
            p.Samples.emplace_back(i.CounterTime, i.ItemRPM, i.ItemDros, i.AdditRtNum,
                                   i.AdditIsSave, i.StudyRpmDrosRadius);
        p.Bcn = rt.ArrayBCN;
        p.Koef = rt.ArrayKoef;
        p.Hits = rt.HitCount;
        p.Counts = rt.Counts;
        p.Spread = {rt.Spread.Count, rt.Spread.MeanBcn, rt.Spread.MeanKoef, rt.Spread.Windows};
        // Where the samples were taken, which the tiers' place rule reads.
        p.PlaceCount = rt.Place.Count;
        p.PlaceRpm = rt.Place.Rpm;
        p.PlaceDros = rt.Place.Dros;
        v.push_back(std::move(p));
    }
    return v;
}

// Where two views part, for the failure message.
std::string FirstDifference(const std::vector<TPointView>& a, const std::vector<TPointView>& b) {
    for (size_t n = 0; n < a.size() && n < b.size(); ++n)
        if (!(a[n] == b[n]))
            return "point " + std::to_string(n) + ": samples " +
                   std::to_string(a[n].Samples.size()) + " vs " +
                   std::to_string(b[n].Samples.size()) + ", seen " +
                   std::to_string(a[n].Counts.Seen) + " vs " + std::to_string(b[n].Counts.Seen) +
                   ", kept " + std::to_string(a[n].Counts.Kept) + " vs " +
                   std::to_string(b[n].Counts.Kept) + ", locked " +
                   std::to_string(a[n].Counts.Locked) + " vs " + std::to_string(b[n].Counts.Locked);
    return "same";
}

std::unique_ptr<TObjCtpProgram> Firmware(const QTemporaryDir& Dir, TTestGrid Grid) {
    const QString path = Dir.filePath(QStringLiteral("test-ecu.bin"));
    QString error;
    EXPECT_TRUE(WriteTestFirmware(path, Grid, &error)) << error.toStdString();
    auto p = std::make_unique<TObjCtpProgram>(path);
    EXPECT_TRUE(p->Parse()) << p->ParseError.toStdString();
    return p;
}

// The learning before the import, on the built-in grid; a point on the grid's first lines that
// every grid shares, and points that the other grid moves.
void LearnBefore(TFeeder& Feed) {
    Feed(600, 0, 3);
    Feed(1380, 10, 4);
    Feed(2310, 23, 5);
    Feed(2340, 24, 2);
}

// Samples on the other grid's nodes: all kept there; the built-in grid keeps some, refuses
// some (off its nodes' radius) and some reach the locked point.
void DriveOnOtherGrid(TFeeder& Feed) {
    const int rpm[] = {600, 780, 1050, 1440, 2370, 2790};
    const int dros[] = {0, 5, 12, 25, 48};
    for (int round = 0; round < 2; ++round)
        for (int r : rpm)
            for (int d : dros)
                Feed(r, d, 1 + (r + d) % 3);
}
} // namespace

TEST(UndoHistory, AnUndoAcrossAGridChangeSortsEveryLaterSampleIntoTheGridThatComesBack) {
    QTemporaryDir dir;
    const int locked = RtNumOf(8, 8); // 2310 rpm, 23 %: the other grid moves it
    TTunerState state(RadiusOnly());
    TFeeder feed(state);
    state.SetLocked({locked}, true, QStringLiteral("блокировка РТ"));
    LearnBefore(feed);
    state.UseImportedProgram(Firmware(dir, TTestGrid::Other));
    ASSERT_NE(state.GetActiveCtpProgram().ValueRPM[8], 2310);
    ASSERT_FALSE(state.IsLocked(locked));
    DriveOnOtherGrid(feed);
    const auto imported = View(state);

    // The same drive as if the firmware had never come: what the undo must leave.
    TTunerState never(RadiusOnly());
    TFeeder neverFeed(never);
    never.SetLocked({locked}, true, QStringLiteral("блокировка РТ"));
    LearnBefore(neverFeed);
    DriveOnOtherGrid(neverFeed);
    const auto expected = View(never);
    uint32_t refused = 0, lockedCount = 0;
    for (const TObjRt& rt : never.GetRtList().Items) {
        refused += rt.Counts.Seen - rt.Counts.Kept;
        lockedCount += rt.Counts.Locked;
    }
    ASSERT_GT(refused, lockedCount); // the radius refuses some
    ASSERT_GT(lockedCount, 0u);      // the locked point refuses some

    ASSERT_TRUE(state.Undo());
    EXPECT_FALSE(state.IsCtpProgramImported());
    EXPECT_TRUE(state.IsLocked(locked));
    EXPECT_TRUE(View(state) == expected) << FirstDifference(View(state), expected);

    // The redo sorts them back, the refused ones too: nothing is lost by going back and forth.
    ASSERT_TRUE(state.Redo());
    EXPECT_TRUE(View(state) == imported) << FirstDifference(View(state), imported);
    ASSERT_TRUE(state.Undo());
    EXPECT_TRUE(View(state) == expected) << FirstDifference(View(state), expected);

    // Samples after the undo go along with the next redo as well.
    feed(1440, 12, 4);
    neverFeed(1440, 12, 4);
    ASSERT_TRUE(state.Redo());
    ASSERT_TRUE(state.Undo());
    EXPECT_TRUE(View(state) == View(never)) << FirstDifference(View(state), View(never));
}

TEST(UndoHistory, AnUndoOnTheSameGridKeepsEveryCountOfTheLaterSamples) {
    TTunerState state(RadiusOnly());
    TFeeder feed(state);
    const int point = RtNumOf(5, 5); // 1380 rpm, 10 %
    feed(1380, 10, 6);
    feed(1500, 10, 2); // refused: off the radius
    const TRtCounts before = state.GetRtList().Items[point].Counts;
    state.ClearPoints({point}, QStringLiteral("очистка обучения РТ"));
    feed(1380, 10, 3);
    feed(1510, 10, 4);
    state.SetLocked({point}, true, QStringLiteral("блокировка РТ"));
    feed(1380, 10, 2); // met every condition, refused by the lock
    const TRtCounts later = state.GetRtList().Items[point].Counts;
    ASSERT_GT(later.Kept, 0u);
    ASSERT_GT(later.Locked, 0u);
    ASSERT_GT(later.Seen, later.Kept);

    ASSERT_TRUE(state.Undo()); // the lock
    ASSERT_TRUE(state.Undo()); // the clearing
    TRtCounts sum = before;
    sum.Seen += later.Seen;
    sum.Kept += later.Kept;
    sum.Locked += later.Locked;
    for (size_t c = 0; c < sum.Failed.size(); ++c)
        sum.Failed[c] += later.Failed[c];
    const TObjRt& rt = state.GetRtList().Items[point];
    EXPECT_EQ(rt.Counts.Seen, sum.Seen);
    EXPECT_EQ(rt.Counts.Kept, sum.Kept);
    EXPECT_EQ(rt.Counts.Locked, sum.Locked);
    EXPECT_EQ(rt.Counts.Failed, sum.Failed);
    EXPECT_EQ(rt.GetHitCount(), 6u + 3u);
}

TEST(UndoHistory, ReachesBackDepthStepsAndNoMoreSamplesThanTheSettingAllows) {
    {
        TTunerState state(RadiusOnly());
        for (size_t k = 0; k < TLearningHistory::Depth; ++k)
            state.SetLocked({7}, k % 2 == 0, QStringLiteral("блокировка РТ"));
        size_t undone = 0;
        while (state.Undo())
            ++undone;
        EXPECT_EQ(undone, TLearningHistory::Depth);
        EXPECT_FALSE(state.IsLocked(7));
    }
    {
        TTunerState state(RadiusOnly());
        for (size_t k = 0; k <= TLearningHistory::Depth; ++k)
            state.SetLocked({7}, k % 2 == 0, QStringLiteral("блокировка РТ"));
        EXPECT_EQ(state.History().UndoCount(), TLearningHistory::Depth);
    }
    // By samples: the oldest step goes first; the newest stays even when alone it is more.
    auto settings = RadiusOnly();
    settings->Session.UndoSamples = 100;
    TTunerState state(std::move(settings));
    TFeeder feed(state);
    const int a = RtNumOf(5, 5), b = RtNumOf(0, 0);
    feed(1380, 10, 60);
    feed(600, 0, 70);
    state.ClearPoints({a}, QStringLiteral("очистка обучения РТ"));
    EXPECT_EQ(state.History().HeldSamples(), 60u);
    state.SetLocked({3}, true, QStringLiteral("блокировка РТ"));
    state.ClearPoints({b}, QStringLiteral("очистка обучения РТ"));
    EXPECT_EQ(state.History().HeldSamples(), 70u);
    EXPECT_EQ(state.History().UndoCount(), 2u); // the lock and the second clearing
    state.GetSettings().Session.UndoSamples = 10;
    feed(600, 0, 5);
    state.SetLocked({4}, true, QStringLiteral("блокировка РТ"));
    EXPECT_EQ(state.History().UndoCount(), 1u);
    state.GetSettings().Session.UndoSamples = 0;
    state.ClearPoints({b}, QStringLiteral("очистка обучения РТ"));
    EXPECT_EQ(state.History().UndoCount(), 1u);
    ASSERT_TRUE(state.Undo());
    EXPECT_EQ(state.GetRtList().Items[b].GetHitCount(), 5u);
}

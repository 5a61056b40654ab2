// Per-point counts of refused samples, the spread of kept samples, the tiers and the hint texts.
#include "RegionalFormat.h"
#include "URtHint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
TObjLogItem Kept(float air, float koef = 1.0f, uint32_t time = 0) {
    TObjLogItem s(static_cast<int32_t>(time));
    s.AdditIsSave = true;
    s.ItemFlowAirCycle = air;
    s.ItemKoef = koef;
    return s;
}

size_t Index(bool TObjLogItem::*flag) {
    const auto& c = StudyConditions();
    for (size_t k = 0; k < c.size(); ++k)
        if (c[k].Flag == flag) return k;
    return c.size();
}
} // namespace

TEST(RtCounts, OnlySwitchedOnFailuresCountAndClearForgetsThem) {
    TSettingsControl control;
    control.StanRpmDros = false; // off: its failure is not the point's reason
    TObjLogItem s;               // every condition false
    TObjRt rt;
    rt.Counts.Count(s, control);
    s.StudyEngine = s.StudyRpmDrosRadius = s.StudyO2Stan = s.StudyO2Start = s.StudyAdsorber =
        s.StudyFuel = true; // fails the mixture and the coolant, and the switched-off one
    rt.Counts.Count(s, control);
    s.AdditIsSave = true;
    rt.Counts.Count(s, control);

    EXPECT_EQ(rt.Counts.Seen, 3u);
    EXPECT_EQ(rt.Counts.Kept, 1u);
    std::array<uint32_t, kStudyConditionCount> expected{};
    expected.fill(1);
    expected[Index(&TObjLogItem::StudyRpmDrosStan)] = 0;
    expected[Index(&TObjLogItem::StudyAlf)] = 3;
    expected[Index(&TObjLogItem::StudyTWAT)] = 3;
    EXPECT_EQ(rt.Counts.Failed, expected);

    rt.AddLogItem(Kept(100));
    rt.Clear();
    EXPECT_EQ(rt.Counts, TRtCounts{});
    EXPECT_EQ(rt.Spread.Count, 0u);
}

TEST(RtSpread, IncrementalFiguresMatchTheKeptArrays) {
    TObjRt rt;
    // Air filling rounded as the learned BCN takes it: 99.5 -> 100, 100.5 -> 100, 103.2 -> 103.
    const float air[] = {99.5f, 100.5f, 103.2f, 96.0f, 101.0f};
    const float koef[] = {1.0f, 1.02f, 0.98f, 1.01f, 0.99f};
    for (int k = 0; k < 5; ++k) // a stretch of their own each
        rt.AddLogItem(Kept(air[k], koef[k], static_cast<uint32_t>(k) * kSpreadWindow));
    TObjLogItem refused = Kept(500);
    refused.AdditIsSave = false;
    rt.AddLogItem(refused);

    double mb = 0, mk = 0;
    for (int k = 0; k < 5; ++k) {
        mb += rt.ArrayBCN[static_cast<size_t>(k)];
        mk += rt.ArrayKoef[static_cast<size_t>(k)];
    }
    mb /= 5;
    mk /= 5;
    double sb = 0, sk = 0;
    for (int k = 0; k < 5; ++k) {
        sb += std::pow(rt.ArrayBCN[static_cast<size_t>(k)] - mb, 2);
        sk += std::pow(rt.ArrayKoef[static_cast<size_t>(k)] - mk, 2);
    }
    const TRtSpread& s = rt.Spread;
    EXPECT_EQ(s.Count, rt.GetHitCount());
    EXPECT_NEAR(s.MeanBcn, 100.0, 1e-12);
    EXPECT_EQ(std::lround(s.MeanBcn), rt.GetBcnLog());
    EXPECT_NEAR(s.SdBcn(), std::sqrt(sb / 4), 1e-9);
    EXPECT_NEAR(s.SdKoef(), std::sqrt(sk / 4), 1e-9);
    EXPECT_NEAR(s.SeBcn(), std::sqrt(sb / 4) / std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(s.SeKoef(), std::sqrt(sk / 4) / std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(s.RelSeBcn(), s.SeBcn() / 100.0, 1e-12);
}

// Samples close in time move together (the sensor's cycle, the engine's drift): the standard
// errors count the stretches they fall into, not the samples.
TEST(RtSpread, StandardErrorsCountStretchesOfTime) {
    const uint32_t w = kSpreadWindow;
    const struct {
        std::vector<uint32_t> Times;
        uint32_t Windows;
    } cases[] = {
        {{0, 20, 40, 60, 80, 100}, 1},     // one second of a held point
        {{0, w - 1}, 1},                   // the stretch's last instant
        {{0, w, w + 20, 2 * w + 10}, 3},   // each past the current stretch's end opens one
        {{1000, 1020, 40, 60}, 2},         // a later run's clock starts again
        {{7 * w, 7 * w, 7 * w, 7 * w}, 1}, // a log without times
    };
    for (const auto& c : cases) {
        TObjRt rt;
        for (size_t k = 0; k < c.Times.size(); ++k)
            rt.AddLogItem(Kept(k % 2 ? 98.0f : 102.0f, k % 2 ? 0.98f : 1.02f, c.Times[k]));
        const TRtSpread& s = rt.Spread;
        EXPECT_EQ(s.Windows, c.Windows) << c.Times.size() << " samples from " << c.Times[0];
        EXPECT_NEAR(s.SeBcn(), s.SdBcn() / std::sqrt(double(c.Windows)), 1e-9);
        EXPECT_NEAR(s.SeKoef(), s.SdKoef() / std::sqrt(double(c.Windows)), 1e-9);
    }
}

TEST(RtTier, Boundaries) {
    const struct {
        std::vector<float> Air;
        int32_t MinHit;
        TRtTier Tier;
    } cases[] = {
        {{}, 0, TRtTier::Few},
        {{100}, 1, TRtTier::Few}, // one sample tells no spread, whatever MinHit says
        {{100, 100, 100, 100}, 5, TRtTier::Few},
        {{100, 100, 100, 100, 100}, 5, TRtTier::Sure},
        {{101, 99}, 2, TRtTier::Sure},      // relative error 1 %
        {{103, 97}, 2, TRtTier::Spread},    // 3 %
        {{0.2f, 0.3f}, 2, TRtTier::Spread}, // a zero mean learns nothing
    };
    for (const auto& c : cases) {
        TObjRt rt;
        for (float a : c.Air)
            rt.AddLogItem(Kept(a));
        EXPECT_EQ(rt.GetTier(c.MinHit), c.Tier) << c.Air.size() << " samples, MinHit " << c.MinHit;
    }
    EXPECT_EQ(RtTierText(TRtTier::Few), QStringLiteral("мало данных"));
    EXPECT_EQ(RtTierText(TRtTier::Spread), QStringLiteral("разброс"));
    EXPECT_EQ(RtTierText(TRtTier::Sure), QStringLiteral("надёжно"));
}

TEST(RtHint, FailuresMostFrequentFirstWithShares) {
    SetRegional(TRegionalFormat::Russian());
    TObjRt rt;
    rt.Counts.Seen = 10;
    rt.Counts.Kept = 4;
    rt.Counts.Failed[Index(&TObjLogItem::StudyTWAT)] = 2;
    rt.Counts.Failed[Index(&TObjLogItem::StudyO2Stan)] = 5;
    rt.Counts.Failed[Index(&TObjLogItem::StudyRpmDrosRadius)] = 5;
    for (int k = 0; k < 4; ++k)
        rt.AddLogItem(Kept(100, 1.0f));

    EXPECT_EQ(RtCellHint(rt, 5),
              QStringLiteral("Попаданий: 4\n"
                             "Отсчетов в РТ: 10, записано: 4\n"
                             "Не прошли условия:\n"
                             "  Радиус RPM/Дроссель: 5 (50%)\n"
                             "  Станционарность по ДК: 5 (50%)\n"
                             "  Температура двигателя: 2 (20%)\n"
                             "Разброс наполнения: 0, ошибка БЦН: 0 (0%)\n"
                             "Разброс коэф. коррекции: 0, ошибка ПЦН: 0%\n"
                             "Независимых замеров (по 5 с): 1, заездов в точку: 1\n"
                             "Достоверность: мало данных"));
    EXPECT_EQ(RtSummaryText(rt, 4),
              QStringLiteral("Попаданий: 4, отсчетов в РТ: 10, записано: 4. Не прошли: Радиус "
                             "RPM/Дроссель 5 (50%), Станционарность по ДК 5 (50%), Температура "
                             "двигателя 2 (20%). Достоверность: надёжно (ошибка БЦН 0%)."));

    // A fresh point: no failures, no spread, no division by zero.
    EXPECT_EQ(RtCellHint(TObjRt(), 5), QStringLiteral("Попаданий: 0\nОтсчетов в РТ: 0, записано: "
                                                      "0\nДостоверность: мало данных"));
}

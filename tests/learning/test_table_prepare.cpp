#include "UPreparedHint.h"
#include "UTablePrepare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using K = TPreparedKind;

// A BCN grid with the firmware at Firmware everywhere and nothing learned.
TPrepareInput Flat(double Firmware = 100, TPrepareTable Table = TPrepareTable::Bcn) {
    TPrepareInput in;
    in.Table = Table;
    for (TPrepareInputPoint& p : in.Points)
        p.Firmware = p.Learned = Firmware;
    return in;
}

void Learn(TPrepareInput& In, int Rpm, int Dros, double Learned, TRtTier Tier = TRtTier::Sure,
           uint32_t Hits = 10, double Se = 0) {
    TPrepareInputPoint& p = In.Points[static_cast<size_t>(RtNumOf(Rpm, Dros))];
    p.Learned = Learned;
    p.Tier = Tier;
    p.Hits = Hits;
    p.SeLearned = Se;
}

const TPreparedPoint& At(const TPreparedTable& T, int Rpm, int Dros) {
    return T.Points[static_cast<size_t>(RtNumOf(Rpm, Dros))];
}

TPrepareOptions Opts(bool Trusted, int Fill, bool Smooth, int Limit) {
    TPrepareOptions o;
    o.TrustedOnly = Trusted;
    o.Fill = Fill > 0;
    o.FillRadius = Fill > 0 ? Fill : 1;
    o.Smooth = Smooth;
    o.Limit = Limit > 0;
    o.LimitPercent = Limit > 0 ? Limit : 15;
    return o;
}

struct TExpect {
    int Rpm, Dros;
    double Value;
    K Kind;
};

void ExpectPoints(const TPreparedTable& T, std::initializer_list<TExpect> Points,
                  const char* Case) {
    for (const TExpect& e : Points) {
        EXPECT_DOUBLE_EQ(At(T, e.Rpm, e.Dros).Value, e.Value)
            << Case << " at " << e.Rpm << "," << e.Dros;
        EXPECT_EQ(At(T, e.Rpm, e.Dros).Kind, e.Kind) << Case << " at " << e.Rpm << "," << e.Dros;
    }
}
} // namespace

TEST(TablePrepare, EveryOptionOffIsTheLearnedTable) {
    TPrepareInput in = Flat();
    Learn(in, 0, 0, 300, TRtTier::Few, 1);
    Learn(in, 3, 4, 90, TRtTier::Sure);
    in.Points[5].Firmware = 0; // no factor, but the plain export writes the learned value
    Learn(in, 0, 5, 40, TRtTier::Spread, 4);
    const TPreparedTable t = PrepareTable(in, TPrepareOptions{});
    for (size_t n = 0; n < t.Points.size(); ++n) {
        EXPECT_EQ(t.Points[n].Value, in.Points[n].Learned) << n;
        EXPECT_EQ(t.Points[n].Kind, in.Points[n].Hits ? K::Learned : K::Firmware) << n;
    }
    EXPECT_EQ(t.Count(K::Learned), 3);
    EXPECT_EQ(t.Count(K::Firmware), 253);
}

TEST(TablePrepare, EachStepAlone) {
    // Trusted only: points that are not "надёжно" export the firmware value.
    {
        TPrepareInput in = Flat();
        Learn(in, 5, 5, 110);
        Learn(in, 5, 6, 130, TRtTier::Few, 3);
        Learn(in, 5, 7, 70, TRtTier::Spread, 20);
        ExpectPoints(PrepareTable(in, Opts(true, 0, false, 0)),
                     {{5, 5, 110, K::Learned}, {5, 6, 100, K::Firmware}, {5, 7, 100, K::Firmware}},
                     "trusted only");
    }
    // Fill: one source gives its correction, tapered to none just outside the radius; trusted
    // points and learned ones keep their values.
    {
        TPrepareInput in = Flat();
        Learn(in, 5, 5, 110);
        Learn(in, 7, 5, 130, TRtTier::Few, 2);
        const TPreparedTable r1 = PrepareTable(in, Opts(false, 1, false, 0));
        ExpectPoints(r1,
                     {{5, 5, 110, K::Learned},
                      {5, 6, 105, K::Filled},
                      {6, 6, 105, K::Filled},
                      {4, 4, 105, K::Filled},
                      {5, 7, 100, K::Firmware},
                      {7, 5, 130, K::Learned}},
                     "fill 1");
        EXPECT_EQ(At(r1, 5, 6).FillSources, 1);
        ExpectPoints(PrepareTable(in, Opts(false, 2, false, 0)),
                     {{5, 6, 107, K::Filled}, {5, 7, 103, K::Filled}, {5, 8, 100, K::Firmware}},
                     "fill 2");
        ExpectPoints(PrepareTable(in, Opts(false, 3, false, 0)),
                     {{5, 8, 102, K::Filled}, {5, 9, 100, K::Firmware}},
                     "fill 3"); // 102.5, halves to even
    }
    // Fill weights: more hits weigh more, a diagonal source half as much as a side one.
    {
        TPrepareInput in = Flat(200);
        Learn(in, 5, 4, 240, TRtTier::Sure, 30); // factor 1.2
        Learn(in, 5, 6, 200, TRtTier::Sure, 10); // factor 1.0
        // (30 * 0.2 + 10 * 0) / 40 * taper 0.5 = 0.075
        ExpectPoints(PrepareTable(in, Opts(false, 1, false, 0)), {{5, 5, 215, K::Filled}},
                     "fill by hits");
        TPrepareInput d = Flat(200);
        Learn(d, 5, 4, 240, TRtTier::Sure, 10); // side, weight 10
        Learn(d, 4, 6, 200, TRtTier::Sure, 10); // diagonal, weight 5
        // (10 * 0.2 + 5 * 0) / 15 * 0.5 = 0.0667 -> 213.3
        ExpectPoints(PrepareTable(d, Opts(false, 1, false, 0)), {{5, 5, 213, K::Filled}},
                     "fill by distance");
    }
    // Smooth: a trusted point moves towards its neighbours by at most its standard error; one
    // with none stays; an untrusted point follows freely; without a trusted point in reach
    // nothing moves.
    {
        TPrepareInput in = Flat();
        Learn(in, 5, 5, 110, TRtTier::Sure, 10, 2);
        Learn(in, 5, 6, 100, TRtTier::Sure, 10, 0);
        Learn(in, 9, 9, 130, TRtTier::Few, 2);
        Learn(in, 9, 10, 90, TRtTier::Few, 2);
        Learn(in, 1, 1, 120, TRtTier::Few, 2);
        Learn(in, 1, 2, 100, TRtTier::Sure, 10, 0);
        ExpectPoints(PrepareTable(in, Opts(false, 0, true, 0)),
                     {{5, 5, 108, K::Smoothed},
                      {5, 6, 100, K::Learned},
                      {9, 9, 130, K::Learned},
                      {9, 10, 90, K::Learned},
                      // (4 * 0.25 * 1.2 + 2 * 1 * 1.0) / 3 = 1.0667
                      {1, 1, 107, K::Smoothed},
                      {0, 0, 100, K::Firmware}},
                     "smooth");
    }
    // Limit: nothing differs from the firmware by more than P %.
    {
        TPrepareInput in = Flat();
        Learn(in, 0, 0, 130);
        Learn(in, 0, 1, 84, TRtTier::Few, 1);
        Learn(in, 0, 2, 115);
        Learn(in, 0, 3, 85);
        const TPreparedTable t = PrepareTable(in, Opts(false, 0, false, 15));
        ExpectPoints(t,
                     {{0, 0, 115, K::Limited},
                      {0, 1, 85, K::Limited},
                      {0, 2, 115, K::Learned},
                      {0, 3, 85, K::Learned}},
                     "limit");
        EXPECT_EQ(At(t, 0, 0).Unlimited, 130);
        EXPECT_EQ(t.Count(K::Limited), 2);
        EXPECT_EQ(t.Count(K::Firmware), 252);
    }
}

TEST(TablePrepare, StepsRunTrustedFillSmoothLimit) {
    TPrepareInput in = Flat();
    Learn(in, 5, 5, 140, TRtTier::Sure, 10);
    Learn(in, 5, 6, 200, TRtTier::Few, 2); // dropped first, then filled from its neighbour
    const TPreparedTable t = PrepareTable(in, Opts(true, 1, false, 0));
    ExpectPoints(t, {{5, 6, 120, K::Filled}, {5, 5, 140, K::Learned}}, "trusted before fill");

    // The limit comes last: neither the trusted point nor the filled one passes 115.
    ExpectPoints(PrepareTable(in, Opts(true, 1, true, 15)),
                 {{5, 5, 115, K::Limited}, {5, 6, 115, K::Limited}, {5, 8, 100, K::Firmware}},
                 "limit last");

    // The smoothing sees the filled points: without the fill the lone trusted point has no
    // neighbour to move towards.
    TPrepareInput s = Flat();
    Learn(s, 5, 5, 120, TRtTier::Sure, 10, 5);
    EXPECT_EQ(At(PrepareTable(s, Opts(true, 0, true, 0)), 5, 5).Value, 120);
    EXPECT_LT(At(PrepareTable(s, Opts(true, 1, true, 0)), 5, 5).Value, 120);
    EXPECT_GE(At(PrepareTable(s, Opts(true, 1, true, 0)), 5, 5).Value, 115);
}

TEST(TablePrepare, EdgesZeroFirmwareAndNoTrustedPoint) {
    const TPrepareOptions all = Opts(true, 3, true, 15);
    // BCN: whole numbers within the limit and 0..680.
    {
        TPrepareInput in = Flat(101);
        Learn(in, 0, 0, 200);
        Learn(in, 0, 1, 10);
        in.Points[2].Firmware = 680;
        Learn(in, 0, 2, 680);
        ExpectPoints(PrepareTable(in, Opts(false, 0, false, 15)),
                     {{0, 0, 116, K::Limited}, {0, 1, 86, K::Limited}, {0, 2, 680, K::Learned}},
                     "bcn limit 15");
        ExpectPoints(PrepareTable(in, Opts(false, 0, false, 1)),
                     {{0, 0, 102, K::Limited}, {0, 1, 100, K::Limited}}, "bcn limit 1");
        ExpectPoints(PrepareTable(in, Opts(false, 0, false, 100)),
                     {{0, 0, 200, K::Learned}, {0, 1, 10, K::Learned}}, "bcn limit 100");
    }
    // PCN: Singles within the limit and 0..1.99209.
    {
        TPrepareInput in = Flat(1.5, TPrepareTable::Pcn);
        Learn(in, 0, 0, 1.99209f);
        Learn(in, 0, 1, 0.5);
        in.Points[2].Firmware = 1.9921875; // above the PCN bound by itself
        const TPreparedTable t = PrepareTable(in, Opts(false, 0, false, 15));
        for (int n : {0, 1}) {
            const double v = t.Points[static_cast<size_t>(n)].Value;
            EXPECT_EQ(v, static_cast<float>(v));
            EXPECT_LE(std::abs(v - 1.5), 1.5 * 0.15) << n;
            EXPECT_GT(std::abs(v - 1.5), 1.5 * 0.15 - 1e-6) << n;
        }
        EXPECT_EQ(t.Points[2].Value, 1.99209f);
    }
    // A firmware value of zero has no factor: the point keeps it and feeds no neighbour.
    {
        TPrepareInput in = Flat();
        in.Points[static_cast<size_t>(RtNumOf(5, 5))].Firmware = 0;
        Learn(in, 5, 5, 50);
        const TPreparedTable t = PrepareTable(in, all);
        ExpectPoints(t, {{5, 5, 0, K::Firmware}, {5, 6, 100, K::Firmware}}, "zero firmware");
        EXPECT_EQ(t.Count(K::Firmware), 256);
    }
    // No trusted point: nothing changes.
    {
        TPrepareInput in = Flat();
        Learn(in, 5, 5, 130, TRtTier::Few, 3);
        Learn(in, 6, 6, 70, TRtTier::Spread, 30);
        const TPreparedTable t = PrepareTable(in, all);
        for (const TPreparedPoint& p : t.Points)
            EXPECT_EQ(p.Value, 100);
        EXPECT_EQ(t.Count(K::Firmware), 256);
        const TPreparedTable kept = PrepareTable(in, Opts(false, 3, true, 0));
        ExpectPoints(kept, {{5, 5, 130, K::Learned}, {6, 6, 70, K::Learned}}, "untrusted kept");
    }
}

TEST(TablePrepare, OptionsOutOfRangeAreRefused) {
    const struct {
        int Radius, Limit;
        bool Ok;
    } cases[] = {{1, 15, true},  {3, 1, true},   {1, 100, true}, {0, 15, false},
                 {4, 15, false}, {7, 15, false}, {1, 0, false},  {1, 101, false}};
    for (const auto& c : cases) {
        TPrepareOptions o;
        o.FillRadius = c.Radius;
        o.LimitPercent = c.Limit;
        QString error;
        EXPECT_EQ(CheckPrepareOptions(o, &error), c.Ok) << c.Radius << " " << c.Limit;
        EXPECT_EQ(error.isEmpty(), c.Ok);
    }
}

TEST(TablePrepare, HintsSayWhy) {
    TPrepareInput in = Flat();
    Learn(in, 5, 5, 140);
    const TPreparedTable t = PrepareTable(in, Opts(true, 1, false, 15));
    EXPECT_EQ(PreparedPointHint(t, RtNumOf(5, 5)),
              QStringLiteral("Подготовленная таблица: 115 (прошивка 100)\n"
                             "Ограничено изменение ±15 %: без ограничения было 140"));
    EXPECT_EQ(PreparedPointHint(t, RtNumOf(5, 6)),
              QStringLiteral("Подготовленная таблица: 115 (прошивка 100)\n"
                             "Заполнено от надёжных соседних точек: 1, радиус 1\n"
                             "Ограничено изменение ±15 %: без ограничения было 120"));
    const TPreparedTable f = PrepareTable(in, Opts(true, 1, false, 0));
    EXPECT_EQ(PreparedPointHint(f, RtNumOf(5, 6)),
              QStringLiteral("Подготовленная таблица: 120 (прошивка 100)\n"
                             "Заполнено от надёжных соседних точек: 1, радиус 1"));
    EXPECT_EQ(PreparedCountsText(f),
              QStringLiteral("обучено 1, заполнено 8, сглажено 0, ограничено 0, из прошивки 247"));
}

// A locked point leaves the preparation as learned, whatever fill, smoothing and limit would
// make of it: a point far off its neighbours (smoothed and limited when free) and an empty one
// beside trusted points (filled when free).
TEST(TablePrepare, LockedPointsKeepTheirLearnedValues) {
    TPrepareInput in = Flat();
    Learn(in, 5, 5, 100);
    Learn(in, 5, 6, 100);
    Learn(in, 6, 5, 100);
    Learn(in, 6, 6, 160, TRtTier::Spread, 10, 5); // far off, and the limit would cut it too
    const TPrepareOptions all = Opts(false, 2, true, 10);
    const TPreparedTable free = PrepareTable(in, all);
    ASSERT_NE(At(free, 6, 6).Value, 160.0);
    ASSERT_EQ(At(free, 7, 7).Kind, K::Filled);

    in.Points[static_cast<size_t>(RtNumOf(6, 6))].Locked = true;
    in.Points[static_cast<size_t>(RtNumOf(7, 7))].Locked = true;
    const TPreparedTable locked = PrepareTable(in, all);
    ExpectPoints(locked, {{6, 6, 160, K::Learned}, {7, 7, 100, K::Firmware}}, "locked");
    EXPECT_EQ(At(locked, 6, 6).Unlimited, 160.0);
    int counted = 0;
    for (int k = 0; k < kPreparedKindCount; ++k)
        counted += locked.Counts[static_cast<size_t>(k)];
    EXPECT_EQ(counted, kRtCount);
}

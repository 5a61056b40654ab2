#include "FlowTestSupport.h"
#include "TestSupport.h"
#include "UObjFileLogImport.h"

namespace {
constexpr int kPoint = 5 * 16 + 10; // RPM 1380, throttle 37

class PointViewTest : public FlowTest {
protected:
    std::unique_ptr<TPointViewModel> View;

    void SetUp() override {
        FlowTest::SetUp();
        View = std::make_unique<TPointViewModel>(*State, Windows);
    }
    const TObjRt& Point() const { return State->GetRtList().GetByNum(kPoint); }
    void Show() { View->ShowPointView(kPoint, 1380, 37); }
    QStringList Row(int r) const {
        QStringList cells;
        for (int c = 0; c < TPointViewModel::ColumnCount; ++c)
            cells.append(View->Cell(r, c));
        return cells;
    }
    int SessionSamples() const {
        TObjFileLogImport reader(SessionBase() + QStringLiteral(".log.sess"), true);
        return reader.GetLogList().ItemCount();
    }
    QStringList Saved() const {
        return {QStringLiteral("SaveSession"), QStringLiteral("PointChanged %1").arg(kPoint)};
    }
};
} // namespace

TEST_F(PointViewTest, RowsShowTheSamplesWithAnEmptyRowLast) {
    Keep(kPoint, 1390, 36, 312.25f, 0.98765f);
    Keep(kPoint, 1375, 38, 300.0f, 1.0f);
    Show();
    EXPECT_EQ(View->RpmText, QStringLiteral("1380"));
    EXPECT_EQ(View->DrosText, QStringLiteral("37%"));
    EXPECT_EQ(View->RowCount(), 4);
    EXPECT_EQ(Row(0),
              (QStringList{QString(), QStringLiteral("Обороты"), QStringLiteral("Дросель %"),
                           QStringLiteral("Цикловое"), QStringLiteral("Коэф. корр.")}));
    // Air to one decimal (ties to even), coefficient to three, regional separator.
    EXPECT_EQ(Row(1), (QStringList{"0", "1390", "36", "312,2", "0,988"}));
    EXPECT_EQ(Row(2), (QStringList{"1", "1375", "38", "300", "1"}));
    EXPECT_EQ(Row(3), QStringList(5, QString()));
}

TEST_F(PointViewTest, SaveRebuildsThePointFromTheRows) {
    for (int i = 0; i < 6; ++i)
        Keep(kPoint, 1380, 37, 300.0f + static_cast<float>(i), 1.0f, static_cast<uint32_t>(i));
    Sessions->SaveSession();
    Show();
    View->SetCell(1, 1, QStringLiteral("70000")); // low 16 bits: 4464
    View->SetCell(2, 2, QStringLiteral("300"));   // low 8 bits: 44
    View->SetCell(3, 3, QStringLiteral("305.5")); // the other separator: dropped
    View->SetCell(4, 3, QString());               // cleared: dropped
    View->SetCell(5, 4, QStringLiteral("1,25"));
    View->SetCell(7, 1, QStringLiteral("1234")); // the empty row is no sample
    EXPECT_TRUE(View->DeleteRow(6));             // the last sample
    EXPECT_FALSE(View->DeleteRow(0));
    EXPECT_FALSE(View->DeleteRow(View->RowCount() - 1));
    EXPECT_EQ(Point().GetHitCount(), 6u); // nothing changes before "Сохранить"
    TRtCounts counts;
    counts.Seen = 9;
    counts.Kept = 6;
    counts.Failed[3] = 3;
    State->GetRtList().GetByNum(kPoint).Counts = counts;

    View->Save();
    // Editing the samples does not rewrite what reached the point; the spread follows the rows.
    EXPECT_EQ(Point().Counts, counts);
    EXPECT_EQ(Point().Spread.Count, 3u);
    EXPECT_EQ(Windows.Calls, Saved());
    ASSERT_EQ(Point().GetHitCount(), 3u);
    const std::vector<TObjLogItem> items(Point().LogList.begin(), Point().LogList.end());
    EXPECT_EQ(items[0].ItemRPM, 4464);
    EXPECT_EQ(items[0].CounterTime, 0u); // the rest of the sample is kept
    EXPECT_EQ(items[1].ItemDros, 44);
    EXPECT_EQ(items[2].ItemKoef, 1.25f);
    EXPECT_EQ(Point().GetBcnLog(), 302); // (300 + 301 + 304) / 3, rounded
    EXPECT_EQ(View->RowCount(), 5);      // refilled
    EXPECT_EQ(View->Cell(3, 0), QStringLiteral("2"));
    EXPECT_EQ(SessionSamples(), 3);
}

TEST_F(PointViewTest, EmptyPointAndDeletionWithoutSave) {
    Show();
    EXPECT_EQ(View->RowCount(), 2);
    View->Save();
    EXPECT_EQ(Point().GetHitCount(), 0u);
    EXPECT_EQ(Windows.Calls, Saved());

    Keep(kPoint, 1380, 37, 300.0f, 1.0f);
    Show();
    EXPECT_TRUE(View->DeleteRow(1));
    EXPECT_EQ(View->RowCount(), 2);
    Show(); // closed without saving and opened again
    EXPECT_EQ(View->RowCount(), 3);
    EXPECT_EQ(Point().GetHitCount(), 1u);
}

TEST_F(PointViewTest, SamplesTheRowsNeverShowedSurviveSave) {
    Keep(kPoint, 1380, 37, 300.0f, 1.0f, 1);
    Keep(kPoint, 1380, 37, 310.0f, 1.0f, 2);
    Show();
    EXPECT_TRUE(View->DeleteRow(1));
    Keep(kPoint, 1380, 37, 320.0f, 1.0f, 3); // a live sample while the window is open
    View->Save();
    ASSERT_EQ(Point().GetHitCount(), 2u);
    EXPECT_EQ(Point().LogList.At(0).CounterTime, 2u);
    EXPECT_EQ(Point().LogList.At(1).CounterTime, 3u);

    // The point cleared and learning anew meanwhile: the rows' samples are gone, the new stay,
    // and no row's edit lands on a different sample.
    Show();
    State->GetRtList().GetByNum(kPoint).Clear();
    Keep(kPoint, 1380, 37, 330.0f, 1.0f, 4);
    View->SetCell(1, 1, QStringLiteral("999"));
    View->Save();
    ASSERT_EQ(Point().GetHitCount(), 1u);
    EXPECT_EQ(Point().LogList.At(0).CounterTime, 4u);
    EXPECT_EQ(Point().LogList.At(0).ItemRPM, 1380);
}

// Live samples show up as new rows while the window is open; a deleted new row is gone at
// "Сохранить" like any other, and a point that lost samples meanwhile gets no rows appended.
TEST_F(PointViewTest, SamplesArrivingWhileOpenBecomeNewRows) {
    Keep(kPoint, 1380, 37, 300.0f, 1.0f, 1);
    Show();
    EXPECT_EQ(View->AppendNewSamples(), 0);
    Keep(kPoint, 1380, 37, 310.0f, 1.0f, 2);
    Keep(kPoint, 1380, 37, 320.0f, 1.0f, 3);
    EXPECT_EQ(View->AppendNewSamples(), 2);
    ASSERT_EQ(View->RowCount(), 5); // header, 3 samples, the empty row
    EXPECT_EQ(Row(2), (QStringList{"1", "1380", "37", "310", "1"}));
    EXPECT_FALSE(View->IsNewRow(1));
    EXPECT_TRUE(View->IsNewRow(2));
    EXPECT_TRUE(View->IsNewRow(3));
    EXPECT_FALSE(View->IsNewRow(4));

    EXPECT_TRUE(View->DeleteRow(2)); // the user saw it and dropped it
    EXPECT_TRUE(View->IsNewRow(2));  // the former row 3
    View->Save();
    ASSERT_EQ(Point().GetHitCount(), 2u);
    EXPECT_EQ(Point().LogList.At(1).CounterTime, 3u);
    EXPECT_FALSE(View->IsNewRow(2)); // saved: the rows are filled afresh

    State->GetRtList().GetByNum(kPoint).Clear();
    Keep(kPoint, 1380, 37, 330.0f, 1.0f, 4);
    EXPECT_EQ(View->AppendNewSamples(), 0);
}

TEST_F(PointViewTest, ColourScalesFollowTheGrid) {
    Keep(kPoint, 1390, 36, 312.0f, 0.9f);
    Keep(kPoint, 1375, 38, 300.0f, 1.1f);
    Show();
    View->SetCell(2, 3, QStringLiteral("abc"));
    struct Case {
        int column;
        double centre;
        double range;
        std::vector<double> values;
    };
    const double bcn = Point().GetBcnLog();
    for (const Case& c : {Case{1, 1380, 135, {1390, 1375}}, // gaps 210 and 270
                          Case{2, 37, 4, {36, 38}},         // gaps 8 and 9: 4.5 to even
                          Case{3, bcn, 20, {312}},          // the bad text is left out
                          Case{4, 1.0, 0.25, {0.9, 1.1}}}) {
        const TPointViewColumnScale s = View->ColumnScale(c.column);
        EXPECT_EQ(s.Centre, c.centre) << c.column;
        EXPECT_EQ(s.Range, c.range) << c.column;
        EXPECT_EQ(s.Values, c.values) << c.column;
    }
    EXPECT_EQ(View->ColumnScale(3).Rows, std::vector<int>{1});
    // Edge points use their one neighbour: RPM index 0, throttle index 15.
    View->ShowPointView(15, 600, 100);
    EXPECT_EQ(View->ColumnScale(1).Range, 60);
    EXPECT_EQ(View->ColumnScale(2).Range, 10);
}

TEST_F(PointViewTest, EditVerdicts) {
    struct Case {
        int column;
        const char* text;
        TPointCellCheck check;
    };
    for (const Case c :
         {Case{1, "1380", TPointCellCheck::Ok}, Case{1, "70000", TPointCellCheck::Cut},
          Case{1, "-1", TPointCellCheck::Cut}, Case{1, "1e3", TPointCellCheck::Dropped},
          Case{2, "255", TPointCellCheck::Ok}, Case{2, "256", TPointCellCheck::Cut},
          Case{3, "300,5", TPointCellCheck::Ok}, Case{3, "300.5", TPointCellCheck::Dropped},
          Case{3, "1e39", TPointCellCheck::Dropped}, Case{3, "", TPointCellCheck::Dropped},
          Case{4, " 1 ", TPointCellCheck::Ok}, Case{4, "nan", TPointCellCheck::Dropped},
          Case{0, "x", TPointCellCheck::Ok}}) {
        const TPointCellVerdict v = TPointViewModel::CheckCell(c.column, QLatin1String(c.text));
        EXPECT_EQ(v.Check, c.check) << c.column << " " << c.text;
        EXPECT_EQ(v.Text.isEmpty(), c.check == TPointCellCheck::Ok) << c.text;
    }
    EXPECT_EQ(TPointViewModel::CheckCell(1, QStringLiteral("70000")).Text,
              QStringLiteral("Будет сохранено как 4464 (младшие 16 бит)"));
}

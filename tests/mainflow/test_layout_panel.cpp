// The main window's size rules, the learning panel's texts and the status line.
#include "RegionalFormat.h"
#include "ULayoutRules.h"
#include "ULiveTrace.h"
#include "UStudyPanel.h"
#include "UStudyStatus.h"

#include <gtest/gtest.h>

TEST(Layout, CellsFillTheGridWithTheFirstTakingTheRemainder) {
    const TCellSizes s = GridCellSizes(600, 17); // a = 580: 34 each, the first 36
    EXPECT_EQ(s.Other, 34);
    EXPECT_EQ(s.First, 36);
    EXPECT_EQ(s.First + 16 * s.Other + 17 + 3, 600);
}

TEST(Layout, BottomRowThresholds) {
    struct Case {
        int Width;
        bool Changed, Wide, Visible, Kept;
    };
    for (const Case& c : std::vector<Case>{{1200, true, true, true, false},
                                           {931, true, true, true, false},
                                           {930, false, false, false, false},
                                           {929, false, false, false, false},
                                           {928, true, false, true, false},
                                           {801, true, false, true, false},
                                           {800, true, false, false, true},
                                           {799, true, false, false, true},
                                           {798, true, false, false, false}}) {
        const TBottomLayout l = BottomLayout(c.Width, c.Width - 8, 60);
        EXPECT_EQ(l.Changed, c.Changed) << c.Width;
        if (!l.Changed) continue;
        EXPECT_EQ(l.Wide, c.Wide) << c.Width;
        EXPECT_EQ(l.CurrentPointKept, c.Kept) << c.Width;
        if (!c.Kept) {
            EXPECT_EQ(l.CurrentPointVisible, c.Visible) << c.Width;
        }
        EXPECT_EQ(l.ViewGroupLeft, c.Width - 8 - l.ViewGroupWidth - 172) << c.Width;
    }
    // Wide: h = round(409 / 6) = 68; narrow: h = round(279 / 4) = 70.
    EXPECT_EQ(BottomLayout(1000, 992, 60).ButtonLeft,
              (std::array<int, 6>{8, 76, 144, 212, 280, 348}));
    EXPECT_EQ(BottomLayout(900, 892, 60).ButtonLeft[4], 220);

    // 929 and 930 keep the layout in force but follow the right edge; before any layout that is
    // the design state, "Текущая точка" shown.
    const TBottomLayout wide = BottomLayout(1000, 992, 60);
    for (int w : {929, 930}) {
        const TBottomLayout kept = BottomLayout(w, w - 8, 60, wide);
        EXPECT_FALSE(kept.Changed);
        EXPECT_TRUE(kept.Wide);
        EXPECT_EQ(kept.ButtonLeft, wide.ButtonLeft);
        EXPECT_EQ(kept.ViewGroupLeft, w - 8 - 414 - 172);
        const TBottomLayout first = BottomLayout(w, w - 8, 60);
        EXPECT_FALSE(first.Wide);
        EXPECT_TRUE(first.CurrentPointVisible);
        EXPECT_EQ(first.ViewGroupLeft, w - 8 - 284 - 172);
        EXPECT_EQ(first.ButtonLeft, BottomLayout(900, 892, 60).ButtonLeft);
    }
    // The outer width: the frame, but at least the 16 pixels the rules were made for. The
    // default client width 784 is then 800, where "Текущая точка" keeps its shown design state.
    EXPECT_EQ(OuterWindowWidth(784, 800), 800);
    EXPECT_EQ(OuterWindowWidth(784, 784), 800);
    EXPECT_EQ(OuterWindowWidth(784, 788), 800);
    EXPECT_EQ(OuterWindowWidth(784, 824), 824);
    EXPECT_TRUE(BottomLayout(OuterWindowWidth(784, 784), 784, 60).CurrentPointKept);
}

TEST(Layout, TheLiveChartTakesOnlyWhatTheGridCanSpare) {
    EXPECT_EQ(ChartDockRoom(kReadableGridHeight + 200, 130), 200);
    EXPECT_EQ(ChartDockRoom(kReadableGridHeight + 130, 130), 130);
    EXPECT_EQ(ChartDockRoom(kReadableGridHeight + 129, 130), 0); // floats
    EXPECT_EQ(ChartDockRoom(100, 130), 0);
    // The grid keeps its designed height, when that is more than readable.
    EXPECT_EQ(ChartDockRoom(600, 130, 416), 184);
    EXPECT_EQ(ChartDockRoom(500, 130, 416), 0);
    EXPECT_EQ(ChartDockRoom(kReadableGridHeight + 200, 130, 100), 200);
}

TEST(Layout, WindowOpensWhereItWasOnlyWhenThatIsOnAScreen) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(PlaceWindow(QRect(2000, 100, 800, 600), screens, QSize(500, 400)),
              QRect(2000, 100, 800, 600));
    // Off every screen, or a size below the minimum: centred on the first screen, clamped.
    EXPECT_EQ(PlaceWindow(QRect(5000, 5000, 800, 600), screens, QSize(500, 400)),
              QRect(560, 240, 800, 600));
    EXPECT_EQ(PlaceWindow(QRect(-30000, 0, 10, 10), screens, QSize(500, 400)).size(),
              QSize(500, 400));
    EXPECT_EQ(
        PlaceWindow(QRect(10, 10, 5000, 5000), {QRect(0, 0, 1024, 768)}, QSize(500, 400)).size(),
        QSize(1024, 768));
}

TEST(StudyPanel, RowsFollowTheSampleAndTheSwitches) {
    SetRegional(TRegionalFormat::Russian());
    TStudyPanel panel;
    EXPECT_EQ(panel.Rows[1].Value2, QStringLiteral("?%"));
    TObjLogItem s;
    s.ItemRPM = 2040;
    s.ItemDros = 31;
    s.ItemKoef = 1.0236f;
    s.ItemALF = 14.66f;
    s.ItemTWAT = -5;
    s.FlagFuelBlock = false;
    s.FlagO2Start = true;
    s.FlagO2Zone = false;
    s.StudyRpmDrosStan = true;
    TSettingsControl control;
    control.Alf = false;
    panel.ShowStudyStatus(s, control);
    EXPECT_EQ(panel.Rows[1].Value1, QStringLiteral("2040"));
    EXPECT_EQ(panel.Rows[1].Value2, QStringLiteral("31%"));
    EXPECT_EQ(panel.Rows[2].Value2, QStringLiteral("1,024"));
    EXPECT_EQ(panel.Rows[4].Value1, QStringLiteral("НЕ В ЗОНЕ"));
    EXPECT_EQ(panel.Rows[5].Value1, QStringLiteral("14,7"));
    EXPECT_EQ(panel.Rows[6].Value1, QStringLiteral("-5"));
    EXPECT_EQ(panel.Rows[8].Value1, QStringLiteral("ДА")); // fuel not cut
    EXPECT_EQ(panel.Rows[1].ValueColor, kColorGreen);
    EXPECT_EQ(panel.Rows[1].Picture, 1);
    EXPECT_EQ(panel.Rows[3].ValueColor, kColorMaroon);
    EXPECT_EQ(panel.Rows[3].Picture, 0);
    // A switched-off row is grey and has no picture, whatever the sample says.
    EXPECT_EQ(panel.Rows[5].ValueColor, kColorGrey);
    EXPECT_FALSE(panel.Rows[5].PictureVisible);
    s.FlagO2Start = false;
    panel.ShowStudyStatus(s, control);
    EXPECT_EQ(panel.Rows[4].Value1, QStringLiteral("ПРОГРЕВ"));
}

TEST(StudyPanel, StatusLineFirstMatchWins) {
    struct Case {
        bool Knock, Zone, Imported, Saved;
        const char* Text;
        uint32_t Color;
    };
    for (const Case& c :
         std::vector<Case>{{true, true, true, true, "ДЕТОНАЦИЯ!", kColorMaroon},
                           {true, false, true, true, "ДЕТОНАЦИЯ НЕ В ЗОНЕ КОНТРОЛЯ", kColorOlive},
                           {false, true, false, true, "НЕТ ПРОШИВКИ", kColorMaroon},
                           {false, false, true, true, "ЗАПИСЬ", kColorGreen},
                           {false, false, true, false, "НЕТ ПОПАДАНИЯ", kColorMaroon}}) {
        TObjLogItem s;
        s.FlagDetonation = c.Knock;
        s.FlagDetonationZone = c.Zone;
        s.AdditIsSave = c.Saved;
        const TStatusLine l = StudyStatusLine(s, c.Imported);
        EXPECT_EQ(l.Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(l.Color, c.Color) << c.Text;
    }
}

TEST(LiveTrace, KeepsTheLastMinuteAndStartsAfreshWhenTheClockGoesBack) {
    TLiveTrace trace(60);
    TObjLogItem s;
    for (uint32_t t = 0; t <= 9000; t += 10) { // 90 s at ten samples a second
        s.CounterTime = t;
        s.ItemRPM = static_cast<uint16_t>(t);
        s.AdditIsSave = t % 100 == 0;
        trace.Add(s);
    }
    ASSERT_FALSE(trace.Points().empty());
    EXPECT_DOUBLE_EQ(trace.Points().back().Seconds, 90.0);
    EXPECT_DOUBLE_EQ(trace.Points().front().Seconds, 30.0);
    EXPECT_EQ(trace.Points().size(), 601u);
    const uint64_t version = trace.Version();
    s.CounterTime = 5; // a new run
    trace.Add(s);
    EXPECT_EQ(trace.Points().size(), 1u);
    EXPECT_DOUBLE_EQ(trace.Points().front().Seconds, 0.0);
    EXPECT_GT(trace.Version(), version);
}

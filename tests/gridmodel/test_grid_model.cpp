#include "NumberFormat.h"
#include "RegionalFormat.h"
#include "UGridModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {
// Two points with learning: A below MinHit 5, B above it, on firmware values set here.
const int kA = RtNumOf(2, 3);
const int kB = RtNumOf(5, 7);

class GridModel : public ::testing::Test {
protected:
    TObjCtpProgram Program;
    TObjCtpProgram Other;
    const TObjCtpProgram* Active = &Program;
    TObjRtList Points{Program};
    TSettingsStudy Study;
    int32_t GridStatus = 1;
    TGridModel Model{Points, [this]() -> const TObjCtpProgram& { return *Active; }, Study,
                     GridStatus};

    void SetUp() override {
        Program.ValuePCN[static_cast<size_t>(CtpTableIndexOfRt(kA))] = 1.0;
        Program.ValueBCN[static_cast<size_t>(CtpTableIndexOfRt(kA))] = 300;
        Program.ValuePCN[static_cast<size_t>(CtpTableIndexOfRt(kB))] = 1.0938;
        Program.ValueBCN[static_cast<size_t>(CtpTableIndexOfRt(kB))] = 328;
        Points.ImportCtpProgram(Program);
    }

    void Learn(int rtNum, int hits, float air, float koef) {
        for (int k = 0; k < hits; ++k) {
            TObjLogItem s;
            s.AdditIsSave = true;
            s.AdditRtNum = static_cast<uint8_t>(rtNum);
            s.ItemFlowAirCycle = air;
            s.ItemKoef = koef;
            Points.GetByNum(static_cast<uint8_t>(rtNum)).AddLogItem(s);
        }
    }
    void LearnAB() {
        Learn(kA, 2, 50, 0.8f);
        Learn(kB, 6, 600, 1.5f);
    }

    QString Text(int rtNum) const {
        return Model.CellText(RtDrosIndex(rtNum) + 1, RtRpmIndex(rtNum) + 1);
    }
    TColor Color(int rtNum) const {
        return Model.CellColor(RtDrosIndex(rtNum) + 1, RtRpmIndex(rtNum) + 1);
    }
    double Value(int rtNum) const {
        double v = 0;
        EXPECT_TRUE(ParseDecimal(ParseCellMarker(Text(rtNum)).Text, v))
            << Text(rtNum).toStdString();
        return v;
    }
};

TObjLogItem Live(int rpm, int dros, bool save, bool radius, bool engine) {
    TObjLogItem s;
    s.AdditRtRpm = static_cast<uint16_t>(rpm);
    s.AdditRtDros = static_cast<uint8_t>(dros);
    s.AdditRtNum = static_cast<uint8_t>(RtNumOf(rpm, dros));
    s.AdditIsSave = save;
    s.StudyRpmDrosRadius = radius;
    s.StudyEngine = engine;
    return s;
}
} // namespace

TEST_F(GridModel, EachViewSetsTitleHeaderButtonsAndSource) {
    using B = TViewButton;
    const struct {
        int view;
        const char* title;
        TColor header;
        B large, small;
        TSourceGroup source;
    } cases[] = {
        {1, "Попадания в режимные точки", 0xCCCCCC, B::Rt, B::Rt, kSourceProg},
        {2, "Коэфициент коррекции", 0xA8F1FF, B::Koef, B::Koef, kSourceProg},
        {4, "Поправка циклового наполнения из логов", 0xB7FFA3, B::Pcn, B::PcnLog, kSourceLog},
        {8, "Поправка циклового наполнения из прошивки", 0x00FF87, B::Pcn, B::PcnProg, kSourceProg},
        {16, "Разница поправки циклового наполнения", 0xC8FF02, B::Pcn, B::PcnDiff, kSourceDiff},
        {32, "Базовое цикловое наполнение из логов", 0xFFBFBF, B::Bcn, B::BcnLog, kSourceLog},
        {64, "Базовое цикловое наполнение из прошивки", 0xFFADF6, B::Bcn, B::BcnProg, kSourceProg},
        {128, "Разница базового циклового наполнения", 0xDAADFF, B::Bcn, B::BcnDiff, kSourceDiff},
    };
    for (const auto& c : cases) {
        Model.LastSourceGroup = kSourceProg; // views 1 and 2 leave it alone
        Model.SetGridView(c.view, true);
        EXPECT_EQ(GridStatus, c.view);
        EXPECT_EQ(Model.Title, QString::fromUtf8(c.title));
        EXPECT_EQ(Model.HeaderColor(), c.header);
        for (int i = 0; i <= kGridSize; ++i) {
            EXPECT_EQ(Model.CellColor(i, 0), c.header) << c.view << " col " << i;
            EXPECT_EQ(Model.CellColor(0, i), c.header) << c.view << " row " << i;
        }
        TViewButtons bold;
        bold.set(static_cast<size_t>(c.large)).set(static_cast<size_t>(c.small));
        EXPECT_EQ(Model.BoldButtons, bold) << c.view;
        EXPECT_EQ(Model.LastSourceGroup, c.source) << c.view;
    }
    // "ПЦН" goes back to the source chosen last.
    Model.SetGridView(128, false);
    EXPECT_EQ(Model.ViewForButton(TViewButton::Pcn), 16);
}

TEST_F(GridModel, CodeThatIsNoViewShowsHits) {
    LearnAB();
    GridStatus = 77; // a broken setting
    Model.RefreshGrid();
    EXPECT_EQ(GridStatus, 1);
    EXPECT_EQ(Model.CellColor(0, 5), 0xCCCCCCu);
    EXPECT_EQ(Text(kB), QStringLiteral("6"));

    Model.SetGridView(64, true);
    Model.SetGridView(3, true);
    EXPECT_EQ(GridStatus, 1);
    EXPECT_EQ(Model.Title, QStringLiteral("Попадания в режимные точки"));
    EXPECT_TRUE(HasButton(Model.BoldButtons, TViewButton::Rt));
    EXPECT_EQ(Model.BoldButtons.count(), 1u);
    EXPECT_EQ(Model.LastSourceGroup, kSourceProg);

    GridStatus = 5;
    EXPECT_EQ(Model.GetCellText(0, 0), QStringLiteral("0"));
}

TEST_F(GridModel, CellTextsPerView) {
    LearnAB();
    const struct {
        int view;
        const char* text;
    } cases[] = {
        {1, "6"},       {2, "1,5"},  {4, "1,641"}, {8, "1,094"},
        {16, ">0,547"}, {32, "600"}, {64, "328"},  {128, ">272"},
    };
    for (const auto& c : cases) {
        Model.SetGridView(c.view, true);
        EXPECT_EQ(Text(kB), QString::fromUtf8(c.text)) << c.view;
    }
    Model.SetGridView(128, true);
    EXPECT_EQ(Text(kA), QStringLiteral("<250"));
    EXPECT_EQ(Model.GetCellText(RtDrosIndex(kA), RtRpmIndex(kA)), QStringLiteral("-250"));

    // Numbers follow the regional separator.
    SetRegional(TRegionalFormat::English());
    Model.SetGridView(2, true);
    EXPECT_EQ(Text(kB), QStringLiteral("1.5"));
    SetRegional(TRegionalFormat::Russian());

    // Out of the grid: nothing changes, nothing breaks.
    Model.RefreshRtCell(16, 0);
    Model.RefreshRtCellByNum(256);
    Model.RefreshRtCellByNum(-1);
    EXPECT_TRUE(Model.CellText(17, 3).isEmpty());
    EXPECT_TRUE(Model.GetCellText(-1, 0).isEmpty());
}

TEST_F(GridModel, HeadersFromTheActiveFirmware) {
    Model.RefreshGridCaptions();
    EXPECT_TRUE(Model.CellText(0, 0).isEmpty());
    EXPECT_EQ(Model.CellText(1, 0), QStringLiteral("0"));
    EXPECT_EQ(Model.CellText(16, 0), QStringLiteral("100"));
    EXPECT_EQ(Model.CellText(0, 1), QStringLiteral("600"));
    EXPECT_EQ(Model.CellText(0, 16), QStringLiteral("7650"));

    Other.ValueRPM[15] = 8000;
    Other.ValueDros[0] = 1;
    Active = &Other;
    Model.RefreshGridCaptions();
    EXPECT_EQ(Model.CellText(0, 16), QStringLiteral("8000"));
    EXPECT_EQ(Model.CellText(1, 0), QStringLiteral("1"));
}

TEST_F(GridModel, NoHitsAndMinHitFiveLeaveEveryCellWhite) {
    Study.MinHit = 5;
    Model.SetGridView(1, true);
    EXPECT_EQ(Model.GradientLow.Values.size(), 1u);
    EXPECT_EQ(Model.GradientHigh.Values.size(), 1u);
    for (int n = 0; n < kRtCount; ++n) {
        EXPECT_EQ(Text(n), QStringLiteral("0"));
        EXPECT_EQ(Color(n), 0xFFFFFFu) << n;
    }
}

TEST_F(GridModel, MinHitOneGivesUnvisitedPointsTheLastLowColour) {
    Study.MinHit = 1;
    Learn(kA, 1, 100, 1);
    Learn(kB, 2, 100, 1);
    Learn(0, 3, 100, 1);
    Model.SetGridView(1, true);
    // Hits 0, 1, 2, 3: three bands; the low scale has range 0.
    ASSERT_EQ(Model.GradientLow.Colors, (TArrayOfColor{0xFFFFFF, 0xFFFFBF, 0xFFFF80}));
    EXPECT_EQ(Color(RtNumOf(9, 9)), 0xFFFF80u);
    EXPECT_EQ(Color(kA), 0xBFFFBFu); // at the centre MinHit of the high scale
    EXPECT_EQ(Color(0), 0x3BCE3Bu);
}

TEST_F(GridModel, CoefficientViewAlwaysHasFiveBands) {
    Model.SetGridView(1, true);
    const TGradientColors high = Model.GradientHigh;
    Model.SetGridView(2, true);
    EXPECT_EQ(Model.GradientLow.Values.size(), 5u);
    EXPECT_EQ(Model.GradientHigh.Values, high.Values);
    EXPECT_EQ(Model.GradientHigh.Colors, high.Colors);

    // The statistics come from the cells, not from the fixed values that widen the scale.
    Learn(kB, 6, 600, 1.5f);
    Model.RecalcGridColors(true);
    EXPECT_DOUBLE_EQ(Model.GridMin, 1);
    EXPECT_DOUBLE_EQ(Model.GridMax, 1.5);
    EXPECT_EQ(Model.GradientLow.Values.size(), 6u);
    EXPECT_EQ(Color(kB), 0xFF796Du); // 0.5 away from 1: beyond the scale
    EXPECT_EQ(Color(0), kGreyedColor);
}

TEST_F(GridModel, CellColourRulesPerView) {
    Study.MinHit = 5;
    LearnAB();
    const int kLowBcn = RtNumOf(12, 0);   // firmware BCN 21
    const int kHighBcn = RtNumOf(12, 15); // firmware BCN 451
    enum { Grey, Low, High };
    const struct {
        int view;
        int rtNum;
        int pick;
    } cases[] = {
        {1, kA, Low},       {1, kB, High},        // hits below and above MinHit
        {2, kA, Grey},      {2, kB, Low},         //
        {4, kA, Grey},      {4, kB, High},        // 1.641 is not near 1
        {8, kA, Low},       {8, kB, Low},         // firmware values near 1
        {16, kA, High},     {16, kB, Low},        // negative and positive
        {32, kA, Grey},     {32, kB, High},       // 600 above the mean
        {64, kLowBcn, Low}, {64, kHighBcn, High}, // firmware: any hits
        {128, kA, High},    {128, kB, Low},       //
    };
    for (const auto& c : cases) {
        Model.SetGridView(c.view, true);
        const double v = Value(c.rtNum);
        const bool diff = c.view == 16 || c.view == 128;
        const double x = diff ? std::abs(v) : v;
        const TColor low = GetGradientColor(Model.GradientLow, x);
        const TColor high = GetGradientColor(Model.GradientHigh, x);
        const TColor expected = c.pick == Grey ? kGreyedColor : c.pick == Low ? low : high;
        EXPECT_EQ(Color(c.rtNum), expected) << "view " << c.view << " point " << c.rtNum;
        if (c.pick != Grey) {
            EXPECT_NE(low, high) << "view " << c.view << " point " << c.rtNum;
        }
    }
}

TEST_F(GridModel, DifferenceMarkers) {
    Model.SetGridView(16, true);
    // No learning: every difference is exactly 0, shown plainly and white.
    EXPECT_EQ(Text(kB), QStringLiteral("0"));
    EXPECT_EQ(Color(kB), 0xFFFFFFu);
    EXPECT_EQ(ParseCellMarker(Text(kB)).Marker, TCellMarker::None);

    LearnAB();
    Model.RefreshGrid();
    const TCellMarkerText up = ParseCellMarker(Text(kB));
    EXPECT_EQ(up.Marker, TCellMarker::Up);
    EXPECT_EQ(up.Text, QStringLiteral("0,547"));
    const TCellMarkerText down = ParseCellMarker(Text(kA));
    EXPECT_EQ(down.Marker, TCellMarker::Down);
    EXPECT_EQ(down.Text, QStringLiteral("0,2"));
}

// Markers and colours follow the rounded text on screen, not the value behind it: a difference
// that rounds to nothing is a plain "0", whichever its sign.
TEST_F(GridModel, DifferencesThatRoundToNothingShowAPlainZero) {
    for (const float koef : {1.0004f, 0.9996f}) {
        Points.Clear();
        Learn(kA, 6, 300, koef); // firmware PCN 1.0
        Model.SetGridView(16, true);
        EXPECT_EQ(Text(kA), QStringLiteral("0")) << koef;
        EXPECT_EQ(Color(kA), 0xFFFFFFu) << koef;
    }
    Points.Clear();
    Learn(kA, 6, 300, 1.0006f);
    Model.RefreshGrid();
    EXPECT_EQ(Text(kA), QStringLiteral(">0,001"));
}

TEST_F(GridModel, StatisticsKeepTheMaximumAtLeastZero) {
    // Every point learns far less air than its firmware value: all differences negative.
    for (int n = 0; n < kRtCount; ++n)
        Learn(n, 1, 10, 1);
    Model.SetGridView(128, true);
    EXPECT_LT(Model.GridMin, 0);
    EXPECT_LT(Model.GridMean, 0);
    EXPECT_EQ(Model.GridMax, 0);
}

TEST_F(GridModel, LiveHighlight) {
    Model.SetGridView(1, true);
    const TColor plain = Color(kA);
    const TObjLogItem kept = Live(RtRpmIndex(kA), RtDrosIndex(kA), true, true, true);
    Points.GetByNum(kept.AdditRtNum).AddLogItem(kept);
    Model.MoveLivePoint(kept);
    EXPECT_EQ(Color(kA), kLiveKeptColor);
    EXPECT_EQ(Text(kA), QStringLiteral("1"));
    const int col = RtDrosIndex(kA) + 1, row = RtRpmIndex(kA) + 1;
    EXPECT_TRUE(Model.IsBoldCell(col, row, true));
    EXPECT_FALSE(Model.IsBoldCell(col, row, false));
    EXPECT_TRUE(Model.IsBoldCell(0, row, false));
    EXPECT_FALSE(Model.IsBoldCell(col + 1, row, true));

    // The next sample elsewhere: the old cell gets its view colour back.
    Model.MoveLivePoint(Live(RtRpmIndex(kB), RtDrosIndex(kB), false, true, true));
    EXPECT_EQ(Color(kB), kLiveInRadiusColor);
    EXPECT_EQ(Color(kA), plain); // one hit, still on the scales of no hits
    Model.MoveLivePoint(Live(RtRpmIndex(kB), RtDrosIndex(kB), false, false, true));
    EXPECT_EQ(Color(kB), kLiveOutsideColor);

    // Each sample rebuilds the cells it changes once: the previous live cell and its own, or
    // just its own when it stays in the same point.
    std::vector<std::pair<int, int>> rebuilt;
    Model.OnCellRefreshed = [&](int c, int r) { rebuilt.emplace_back(c, r); };
    const std::pair<int, int> cellA{col, row};
    const std::pair<int, int> cellB{RtDrosIndex(kB) + 1, RtRpmIndex(kB) + 1};
    const struct {
        int rtNum;
        std::vector<std::pair<int, int>> cells;
    } moves[] = {{kB, {cellB}}, {kA, {cellB, cellA}}, {kA, {cellA}}};
    for (const auto& m : moves) {
        rebuilt.clear();
        Model.MoveLivePoint(Live(RtRpmIndex(m.rtNum), RtDrosIndex(m.rtNum), true, true, true));
        EXPECT_EQ(rebuilt, m.cells) << m.rtNum;
        EXPECT_EQ(Color(m.rtNum), kLiveKeptColor);
    }
    Model.OnCellRefreshed = nullptr;

    // Engine not running: no highlight at all.
    Model.MoveLivePoint(Live(0, 1, false, false, false));
    EXPECT_FALSE(Model.LiveMarker);
    EXPECT_EQ(Color(1), Color(2));
    EXPECT_NE(Color(kB), kLiveOutsideColor);
    EXPECT_EQ(Model.LivePoint.Col, 1);
    EXPECT_EQ(Model.LivePoint.Row, 0);
}

TEST_F(GridModel, PreparedViewShowsTheValuesToWriteWithTheirDifference) {
    // B is trusted (six equal samples) and learns 600 over the firmware's 328; the fill
    // reaches its eight neighbours, the limit cuts everything to +15 %.
    LearnAB();
    TPrepareOptions options;
    options.TrustedOnly = options.Fill = options.Limit = true;
    Model.PrepareOptions = &options;
    Model.SetGridView(kViewBcnPrepared, true);
    EXPECT_EQ(Model.Title, QStringLiteral("Подготовленная таблица: базовое цикловое наполнение"));
    ASSERT_NE(Model.PreparedTable(), nullptr);
    EXPECT_EQ(Text(kB), QStringLiteral(">377")); // 328 * 1.15 = 377.2
    EXPECT_EQ(Model.PreparedTable()->Points[kB].Kind, TPreparedKind::Limited);
    EXPECT_EQ(Text(kA), QString::number(300)); // "мало данных": the firmware value, no arrow
    const int right = kB + 1;
    const uint16_t fw = Points.GetByNum(right).CtpBcn;
    EXPECT_EQ(Text(right), u'>' + QString::number(std::min<int>(fw * 115 / 100, 680)));
    EXPECT_EQ(Model.PreparedTable()->Points[right].Kind, TPreparedKind::Limited);
    // Coloured on the difference scale: an up arrow is never white, an unchanged cell is.
    EXPECT_NE(Color(kB), kWindowColor);
    EXPECT_EQ(Color(kA), 0xFFFFFFu);

    // A new sample reaches the neighbours at once; another view drops the table.
    Learn(RtNumOf(10, 10), 6, 10, 1.0f);
    Model.RefreshRtCellByNum(RtNumOf(10, 10));
    EXPECT_TRUE(Text(RtNumOf(10, 11)).startsWith(u'<')) << Text(RtNumOf(10, 11)).toStdString();
    // On the live road a kept sample rebuilds every cell once; one not kept changes no
    // prepared value, only the two live cells.
    int rebuilt = 0;
    Model.OnCellRefreshed = [&rebuilt](int, int) { ++rebuilt; };
    Model.MoveLivePoint(Live(10, 10, true, true, true));
    EXPECT_EQ(rebuilt, kRtCount);
    rebuilt = 0;
    Model.MoveLivePoint(Live(2, 2, false, true, true));
    EXPECT_EQ(rebuilt, 2);
    Model.OnCellRefreshed = nullptr;
    Model.SetGridView(128, true);
    EXPECT_EQ(Model.PreparedTable(), nullptr);

    // The PCN view rounds to three decimals like the other PCN views; all off is the learning.
    options = TPrepareOptions{};
    Model.SetGridView(kViewPcnPrepared, true);
    EXPECT_EQ(ParseCellMarker(Text(kB)).Text,
              FormatGeneral(RoundDecimals(Points.GetByNum(kB).GetPcnLog(), 3)));
    EXPECT_EQ(ParseCellMarker(Text(kB)).Marker, TCellMarker::Up);
}

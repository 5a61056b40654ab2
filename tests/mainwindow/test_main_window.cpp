// The tuner's main window on the offscreen platform: start-up in an empty program folder, the
// view keys, the layout thresholds, a simulated drive through the real controller, clearing
// learning and closing.
#include "FakeUserDialogs.h"
#include "LinkTestSupport.h"
#include "MainFlowProbe.h"
#include "UChartDock.h"
#include "UFormMain.h"
#include "UGridWidget.h"
#include "ULayoutRules.h"
#include "UStudyPanelWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class MainWindow : public ::testing::Test {
protected:
    QTemporaryDir Home;
    TFakeUserDialogs User;
    QStringList& Questions = User.Questions;
    std::deque<bool>& Answers = User.Answers;
    std::unique_ptr<TFMain> Window;

    void SetUp() override {
        qputenv("ORVALIS_HOME", QFile::encodeName(Home.path()));
        QDir(Home.path()).mkpath(QStringLiteral("sessions"));
        QDir(Home.path()).mkpath(QStringLiteral("logs"));
    }
    void TearDown() override {
        Window.reset();
        qunsetenv("ORVALIS_HOME");
    }
    void Open(const QString& device = QString()) {
        auto settings = std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true,
                                                       QRect(0, 0, 784, 582));
        if (!device.isEmpty()) settings->ComPort.Device = device;
        Window = std::make_unique<TFMain>(TMainFlowMaker(std::move(settings)), User);
        Window->Startup();
        Window->show();
    }
    QAction* ByShortcut(const QKeySequence& key) const {
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->shortcut() == key) return a;
        return nullptr;
    }
    bool SubButtonsVisible() const { return Window->ViewButton(TViewButton::PcnLog)->isVisible(); }
};
} // namespace

TEST_F(MainWindow, StartsInAnEmptyFolderAndTheViewKeysSwitchViews) {
    Open();
    EXPECT_TRUE(Window->windowTitle().startsWith(
        QStringLiteral("Orvalis 2.0 beta (14.05.2013) [Сессия: ")));
    EXPECT_EQ(Window->StatusPanel(1)->text(), QStringLiteral("Отключенно"));
    EXPECT_EQ(Window->StatusPanel(5)->text(), QStringLiteral("[НЕТ]"));
    EXPECT_TRUE(Window->StartAction()->isVisible());
    EXPECT_FALSE(Window->StopAction()->isVisible());
    EXPECT_TRUE(Window->ViewButton(TViewButton::Rt)->font().bold());

    struct Case {
        int Key;
        const char* Title;
        TViewButton Large;
    };
    for (const Case& c : std::vector<Case>{
             {Qt::Key_F6, "Коэфициент коррекции", TViewButton::Koef},
             {Qt::Key_F9, "Разница поправки циклового наполнения", TViewButton::Pcn},
             {Qt::Key_F11, "Базовое цикловое наполнение из прошивки", TViewButton::Bcn},
             {Qt::Key_F5, "Попадания в режимные точки", TViewButton::Rt}}) {
        QAction* a = ByShortcut(c.Key);
        ASSERT_NE(a, nullptr) << c.Title;
        a->trigger();
        EXPECT_EQ(Window->TitleLabel()->text(), QString::fromUtf8(c.Title));
        EXPECT_TRUE(Window->ViewButton(c.Large)->font().bold()) << c.Title;
    }
    // "БЦН" follows the source chosen last (F11: firmware).
    Window->ViewButton(TViewButton::Bcn)->click();
    EXPECT_EQ(Inside(Window->Flow()).Grid.View(), 64);
    // F3 while stopped does nothing: the item is hidden.
    ByShortcut(Qt::Key_F3)->trigger();
    EXPECT_FALSE(Inside(Window->Flow()).Diagnostic.Busy());
}

TEST_F(MainWindow, BottomRowFollowsTheWidthThresholds) {
    Open();
    // The rules compare the outer width; offscreen the frame is thinner than 16 pixels, so 16
    // count for it.
    const auto outer = [this](int w, int h) {
        Window->resize(w - 16, h);
        QCoreApplication::processEvents();
    };
    // At the default size "Текущая точка" keeps its shown design state.
    EXPECT_TRUE(Window->CurrentPointGroup()->isVisible());
    outer(1000, 600);
    EXPECT_TRUE(SubButtonsVisible());
    EXPECT_TRUE(Window->CurrentPointGroup()->isVisible());
    for (int w : {929, 930}) { // no layout change, but the groups stay anchored
        outer(w, 600);
        outer(w, 520);
        EXPECT_TRUE(SubButtonsVisible());
        const QRect view = Window->ViewButtonsGroup()->geometry();
        const QRect status = Window->StatusLineGroup()->geometry();
        EXPECT_EQ(view.bottom(), status.bottom()) << w;
        EXPECT_LT(view.right(), status.left()) << w;
    }
    outer(900, 600);
    EXPECT_FALSE(SubButtonsVisible());
    EXPECT_TRUE(Window->CurrentPointGroup()->isVisible());
    outer(799, 600); // keeps "Текущая точка" as it was
    EXPECT_TRUE(Window->CurrentPointGroup()->isVisible());
    // Narrow: the status panels keep their widths side by side; the last ones are cut at the
    // edge, none is drawn over another.
    Window->resize(500, 600);
    QCoreApplication::processEvents();
    // A hidden panel (the wideband's, without one) takes no room.
    for (int i = 1, before = 0; i < kStatusPanelCount; ++i) {
        if (Window->StatusPanel(i)->isHidden()) continue;
        EXPECT_GT(Window->StatusPanel(i)->geometry().left(),
                  Window->StatusPanel(before)->geometry().right())
            << i;
        before = i;
    }
    Window->resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Window->CurrentPointGroup()->isVisible());
    // The cells fill the grid up to its frame, without scroll bars.
    const TGridWidget* grid = Window->Grid();
    EXPECT_LE(grid->CellRect(16, 16).right(), grid->width() - 1);
    EXPECT_GE(grid->CellRect(16, 16).right(), grid->width() - 5); // a 3-pixel frame
}

TEST_F(MainWindow, ASimulatedDriveColoursCellsAndCloseKeepsTheLearning) {
    TEcuSimOptions o = QuickEcu();
    o.Model.DwellSeconds = 1.0;
    TSimulatedEcu ecu(o);
    Open(ecu.Device());
    for (int row = 0; row < 9; ++row) // every sample that lands is kept
        if (row != 0) Window->StudyPanel()->CheckBox(row)->setChecked(false);
    Window->StartAction()->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Window->StopAction()->isVisible(); }, 5000));
    TMainFlow& flow = Window->Flow();
    ASSERT_TRUE(PumpUntil(
        [&] {
            int hit = 0;
            for (const TObjRt& rt : Inside(flow).State.GetRtList().Items)
                hit += rt.GetHitCount() > 0;
            return hit >= 3;
        },
        15000));
    EXPECT_EQ(Window->StatusPanel(1)->text(), QStringLiteral("Подключенно"));
    const TLivePoint live = Inside(flow).Grid.LivePoint;
    EXPECT_EQ(Window->Grid()->SelectedCol(), live.Col + 1);
    EXPECT_EQ(Window->Grid()->SelectedRow(), live.Row + 1);
    EXPECT_EQ(Inside(flow).Grid.CellColor(live.Col + 1, live.Row + 1), 0x00FF00u);
    EXPECT_EQ(Window->StatusLineLabel()->text(), QStringLiteral("НЕТ ПРОШИВКИ"));
    EXPECT_FALSE(Window->SettingsPagesVisible());

    Window->StopAction()->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Window->StartAction()->isVisible(); }, 5000));
    EXPECT_TRUE(Window->SettingsPagesVisible());
    uint32_t hits = 0;
    for (const TObjRt& rt : Inside(flow).State.GetRtList().Items)
        hits += rt.GetHitCount();
    const QString base = Inside(flow).State.GetSettings().Session.LastName;
    Window->close();

    // A new window continues the session with everything learned.
    Window.reset();
    auto settings = std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true);
    settings->Session.AutoOpen = true;
    TFMain again(TMainFlowMaker(std::move(settings)), User);
    again.Startup();
    // The window is there at once; the session's points follow from a worker.
    ASSERT_TRUE(PumpUntil([&] { return !again.Flow().SessionLoading(); }, 5000));
    EXPECT_EQ(Inside(again.Flow()).State.GetSettings().Session.LastName, base);
    uint32_t restored = 0;
    for (const TObjRt& rt : Inside(again.Flow()).State.GetRtList().Items)
        restored += rt.GetHitCount();
    EXPECT_EQ(restored, hits);
}

namespace {
// The main window, counting how often it is told to show the current point.
class TCountingMain : public TFMain {
public:
    using TFMain::TFMain;
    int PointShows = 0;
    void ShowCurrentPoint(const TCurrentPointTexts& Texts) override {
        ++PointShows;
        TFMain::ShowCurrentPoint(Texts);
    }
};
} // namespace

// The grid's selection of the live cell does not come back as the user's: one showing of the
// current point per sample, and the user's click still counts as browsing.
TEST_F(MainWindow, ALiveSampleShowsTheCurrentPointOnce) {
    TCountingMain w(TMainFlowMaker(std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(),
                                                                  true, QRect(0, 0, 784, 582))),
                    User);
    w.Startup();
    w.show();
    TMainFlow& flow = w.Flow();
    flow.DiagnosticRunningChanged(true);
    for (int k = 0; k < 4; ++k) {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        r.Data.Content[0] = 0x61;
        r.Data.Content[13] = static_cast<uint8_t>(20 + k * 30);
        r.Data.Content[12] = static_cast<uint8_t>(10 + k * 20);
        const int before = w.PointShows;
        Inside(flow).Diagnostic.ReadMessage(r);
        EXPECT_EQ(w.PointShows - before, 1) << k;
        EXPECT_FALSE(Inside(flow).UserBrowsing);
        EXPECT_EQ(w.Grid()->SelectedCol(), Inside(flow).Grid.LivePoint.Col + 1);
        EXPECT_EQ(w.Grid()->SelectedRow(), Inside(flow).Grid.LivePoint.Row + 1);
    }
    const int before = w.PointShows;
    w.Grid()->SelectCell(2, 3);
    EXPECT_EQ(w.PointShows - before, 1);
    EXPECT_TRUE(Inside(flow).UserBrowsing);
    EXPECT_EQ(w.CurrentPointGroup()->title(),
              QStringLiteral("Текущая точка: %1 x %2%")
                  .arg(Inside(flow).State.GetRtList().GetByNum(RtNumOf(2, 1)).RtRpm)
                  .arg(Inside(flow).State.GetRtList().GetByNum(RtNumOf(2, 1)).RtDros));
    w.close();
}

TEST_F(MainWindow, ClearLearningAndTheGeneralLogMenu) {
    Open();
    TMainFlow& flow = Window->Flow();
    TObjLogItem kept;
    kept.AdditIsSave = true;
    kept.AdditRtNum = 0;
    Inside(flow).State.GetRtList().GetByNum(0).AddLogItem(kept);
    flow.RefreshGrid(true);
    EXPECT_EQ(Inside(flow).Grid.CellText(1, 1), QStringLiteral("1"));
    QAction* clear = nullptr;
    for (QAction* a : Window->FileMenu()->actions())
        if (a->text() == QStringLiteral("Очистить обучение")) clear = a;
    ASSERT_NE(clear, nullptr);
    Answers = {false};
    clear->trigger();
    EXPECT_EQ(Inside(flow).Grid.CellText(1, 1), QStringLiteral("1"));
    Answers = {true};
    clear->trigger();
    EXPECT_EQ(Inside(flow).Grid.CellText(1, 1), QStringLiteral("0"));
    EXPECT_EQ(Questions.size(), 2);

    emit Window->FileMenu()->aboutToShow();
    EXPECT_EQ(Window->StartLogAction()->text(), QStringLiteral("Начать общий лог"));
    EXPECT_FALSE(Window->StopLogAction()->isEnabled());
    Window->StartLogAction()->trigger();
    emit Window->FileMenu()->aboutToShow();
    EXPECT_EQ(Window->StartLogAction()->text(), QStringLiteral("Начать новый общий лог"));
    EXPECT_TRUE(Window->StopLogAction()->isEnabled());
}

// Closing while the link waits on a silent ECU: the close sequence runs at once, the worker is
// ended when the window goes, and the session stays whole.
TEST_F(MainWindow, ClosingDuringAConnectionAttemptNeitherHangsNorLosesTheSession) {
    TEcuSimOptions o = QuickEcu();
    o.Behaviour.SilentAfter = 0;
    TSimulatedEcu ecu(o);
    Open(ecu.Device());
    Inside(Window->Flow()).State.GetSettings().ComPort.TimeOutsRead = 1000;
    Window->StartAction()->trigger();
    Window->StartAction()->trigger(); // pressed twice: still one worker
    ASSERT_TRUE(PumpUntil([&] { return Window->StopAction()->isVisible(); }, 5000));
    TObjLogItem kept;
    kept.AdditIsSave = true;
    kept.AdditRtNum = 9;
    Inside(Window->Flow()).State.GetRtList().GetByNum(9).AddLogItem(kept);
    const QString base = Inside(Window->Flow()).State.GetSettings().Session.LastName;
    QElapsedTimer t;
    t.start();
    Window->close();
    EXPECT_LT(t.elapsed(), 1000);
    Window.reset(); // waits for the worker, bounded
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".ini.sess")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".log.sess")));
}

TEST_F(MainWindow, LiveChartIsShownFromTheViewMenuAndRemembered) {
    Open();
    EXPECT_FALSE(Window->ChartAction()->isChecked());
    const int designed = Window->Grid()->height(); // at the designed size, without the chart
    const int tall = Window->height() + 300;
    ASSERT_GE(designed, kReadableGridHeight);
    Window->ChartAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Window->Chart()->isVisible());
    EXPECT_TRUE(Inside(Window->Flow()).State.GetSettings().InterfaceUser.LiveChart);
    // The grid's text never shrinks below its designed size for the chart: at the default size
    // and in a low window the chart floats; in a tall one it docks below a grid as tall as
    // designed.
    EXPECT_TRUE(Window->Chart()->isFloating());
    EXPECT_GE(Window->Grid()->height(), designed);
    Window->resize(784, 480);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Window->Chart()->isFloating());
    Window->resize(784, tall);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Window->Chart()->isFloating());
    EXPECT_GE(Window->Grid()->height(), designed);
    Window->close();
    Window.reset();
    TFMain again(
        TMainFlowMaker(std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true)),
        User);
    again.Startup();
    again.show();
    EXPECT_TRUE(again.ChartAction()->isChecked());
    EXPECT_TRUE(again.Chart()->isVisible());
}

// Re-learning a recorded general log from the "Файл" menu gives the learning back; the grid
// picture is saved; cells carry hints and, when asked, marks for points not yet sure.
TEST_F(MainWindow, RelearnFromALogPictureHintsAndMarks) {
    Open();
    TMainFlow& flow = Window->Flow();
    for (bool TSettingsControl::*c :
         {&TSettingsControl::StanRpmDros, &TSettingsControl::StanO2,
          &TSettingsControl::RadiusRpmDros, &TSettingsControl::O2Start, &TSettingsControl::Alf,
          &TSettingsControl::TWAT, &TSettingsControl::Adsorber, &TSettingsControl::Fuel,
          &TSettingsControl::EngineWork})
        Inside(flow).State.GetSettings().Control.*c = false;
    flow.StartGeneralLogMenu();
    const QString logFile = Inside(flow).State.GetGeneralLog()->FileName;
    for (int k = 0; k < 40; ++k) {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        r.Data.Content[0] = 0x61;
        r.Data.Content[13] = static_cast<uint8_t>(20 + k % 4 * 30);
        r.Data.Content[12] = 10;
        Inside(flow).Diagnostic.ReadMessage(r);
    }
    flow.StopGeneralLogMenu();
    auto hits = [&] {
        uint32_t n = 0;
        for (const TObjRt& rt : Inside(flow).State.GetRtList().Items)
            n += rt.GetHitCount();
        return n;
    };
    ASSERT_EQ(hits(), 40u);
    EXPECT_FALSE(
        flow.CellHint(Inside(flow).Grid.LivePoint.Col, Inside(flow).Grid.LivePoint.Row).isEmpty());
    Window->TrustMarksAction()->setChecked(true);
    EXPECT_TRUE(Inside(flow).State.GetSettings().InterfaceUser.TrustMarks);
    EXPECT_TRUE(flow.CellMarked(15, 15)); // no data there: not sure

    Answers = {true};
    for (QAction* a : Window->FileMenu()->actions())
        if (a->text() == QStringLiteral("Очистить обучение")) a->trigger();
    ASSERT_EQ(hits(), 0u);
    User.Messages.clear();
    const QStringList& messages = User.Messages;
    User.OpenAnswers = {logFile};
    for (QAction* a : Window->FileMenu()->actions())
        if (a->text() == QStringLiteral("Обучение по логу...")) a->trigger();
    // The run goes on in slices between the window's events.
    ASSERT_TRUE(PumpUntil([&] { return !flow.RelearnRunning(); }, 10000));
    EXPECT_EQ(hits(), 40u);
    Inside(flow).Sessions.WaitForSave(); // the outcome is told once the session is written
    EXPECT_EQ(messages.size(), 1);

    const QString png = Home.filePath(QStringLiteral("grid.png"));
    User.SaveAnswers = {png};
    for (QAction* a : Window->FileMenu()->actions())
        if (a->text() == QStringLiteral("Сохранить таблицу как PNG...")) a->trigger();
    EXPECT_FALSE(QImage(png).isNull());
}

// The prepared tables are in "Вид" after their groups, on Shift with the group's first key.
TEST_F(MainWindow, PreparedViewsInTheViewMenu) {
    Open();
    const struct {
        QKeySequence Key;
        int View;
    } cases[] = {{QKeySequence(Qt::SHIFT | Qt::Key_F7), kViewPcnPrepared},
                 {QKeySequence(Qt::SHIFT | Qt::Key_F10), kViewBcnPrepared}};
    for (const auto& c : cases) {
        QAction* found = ByShortcut(c.Key);
        ASSERT_NE(found, nullptr) << c.Key.toString().toStdString();
        EXPECT_EQ(found->text(), QStringLiteral("Подготовленная таблица"));
        found->trigger();
        EXPECT_EQ(Inside(Window->Flow()).Grid.View(), c.View);
        EXPECT_EQ(Inside(Window->Flow()).State.GetSettings().InterfaceUser.GridStatus, c.View);
    }
}

// The main window's logic without widgets: start-up in an empty program folder, live samples,
// selection and the follow timer, clearing learning, the general-log menu, close.
#include "IniFile.h"
#include "MainFlowTest.h"
#include "RegionalFormat.h"
#include "UGridGeometry.h"
#include "UMainFlow.h"
#include "UObjFileLogImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using MainFlow = MainFlowTest;

TEST_F(MainFlow, StartUpInAnEmptyFolderStartsASessionAndShowsIt) {
    Open(QStringLiteral("[InterfaceUser]\r\nGridStatus=7\r\n"));
    EXPECT_TRUE(Window.Questions.isEmpty());
    EXPECT_TRUE(Window.Messages.isEmpty());
    const QString session = Inside(*Flow).State.GetSessionName();
    ASSERT_FALSE(session.isEmpty());
    EXPECT_EQ(Window.Caption,
              QStringLiteral("Orvalis 2.0 beta (14.05.2013) [Сессия: ") + session + u']');
    EXPECT_EQ(Window.Panels[3], session);
    EXPECT_EQ(Window.Panels[5], QStringLiteral("[НЕТ]"));
    // A stored view that is none of the eight shows the hits and is stored back as 1.
    EXPECT_EQ(Inside(*Flow).State.GetSettings().InterfaceUser.GridStatus, 1);
    EXPECT_EQ(Inside(*Flow).Grid.Title, QStringLiteral("Попадания в режимные точки"));
    EXPECT_EQ(Window.Point.Caption, QStringLiteral("Текущая точка: 600 x 0%"));
    EXPECT_TRUE(QFileInfo::exists(Inside(*Flow).State.GetSettings().Session.LastName +
                                  QStringLiteral(".ini.sess")));
}

TEST_F(MainFlow, LiveSamplesMoveTheSelectionAndTheHighlightUnlessTheUserBrowses) {
    Open();
    Flow->DiagnosticRunningChanged(true);
    ASSERT_TRUE(Window.Running);
    Feed(50, 30); // 2000 rpm, 30 %
    const TLivePoint first = Inside(*Flow).Grid.LivePoint;
    EXPECT_EQ(Window.SelCol, first.Col);
    EXPECT_EQ(Window.SelRow, first.Row);
    EXPECT_FALSE(Inside(*Flow).UserBrowsing);
    EXPECT_TRUE(Inside(*Flow).Grid.LiveMarker);
    EXPECT_GT(Window.Repaints, 0);
    EXPECT_EQ(Window.Line.Text, QStringLiteral("НЕТ ПРОШИВКИ"));
    EXPECT_EQ(Window.PanelsShown, 1);

    // The user picks another cell: the selection stays there, the highlight moves on.
    Flow->CellSelected(0, 0);
    EXPECT_TRUE(Inside(*Flow).UserBrowsing);
    EXPECT_TRUE(Inside(*Flow).FollowTimer.isActive());
    Window.SelCol = Window.SelRow = -1;
    Feed(100, 60);
    EXPECT_EQ(Window.SelCol, -1);
    EXPECT_NE(Inside(*Flow).Grid.LivePoint.Row, first.Row);
    EXPECT_EQ(Window.Point.Caption, QStringLiteral("Текущая точка: 600 x 0%"));

    // The follow timer's tick brings the selection back to the live point and closes menus.
    Flow->FollowTick();
    EXPECT_FALSE(Inside(*Flow).UserBrowsing);
    EXPECT_EQ(Window.SelCol, Inside(*Flow).Grid.LivePoint.Col);
    EXPECT_EQ(Window.SelRow, Inside(*Flow).Grid.LivePoint.Row);
    EXPECT_EQ(Window.MenusClosed, 1);

    // A stopped engine gives no highlight; the stop event clears it too.
    Feed(0, 0, false);
    EXPECT_FALSE(Inside(*Flow).Grid.LiveMarker);
    Flow->DiagnosticRunningChanged(false);
    EXPECT_FALSE(Window.Running);
}

// The program's own selection of the live cell is not taken for the user's: the current point
// is shown once per sample, and not at all while the user browses.
TEST_F(MainFlow, EachLiveSampleShowsTheCurrentPointOnce) {
    Open();
    Flow->DiagnosticRunningChanged(true);
    const struct {
        bool userFirst;
        int shows;
    } cases[] = {{false, 1}, {false, 1}, {true, 0}};
    for (const auto& c : cases) {
        if (c.userFirst) Flow->CellSelected(0, 0);
        Window.PointShows = 0;
        Feed(60, 40);
        EXPECT_EQ(Window.PointShows, c.shows) << c.userFirst;
    }
    Window.PointShows = 0;
    Flow->FollowTick();
    EXPECT_EQ(Window.PointShows, 1);
    EXPECT_FALSE(Inside(*Flow).UserBrowsing);
}

// A kept sample starts the colour rebuild 30 s on, once; its tick rebuilds the scales from the
// learning since and repaints. Samples not kept start nothing.
TEST_F(MainFlow, KeptSamplesRebuildTheColoursThirtySecondsLater) {
    Open();
    TMainFlowProbe in = Inside(*Flow);
    in.State.GetSettings().Control =
        TSettingsControl{false, false, false, false, false, false, false, false, false};
    QTimer& timer = in.ColorTimer;
    for (int k = 0; k < 3; ++k)
        Feed(50, 30);
    ASSERT_EQ(Hits(), 3u);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 30000);
    EXPECT_EQ(in.Grid.GridMax, 0); // the scales wait for the rebuild
    const int repaints = Window.Repaints;
    timer.setInterval(0); // the tick without the wait
    ASSERT_TRUE(PumpUntil([&] { return !timer.isActive(); }));
    EXPECT_EQ(in.Grid.GridMax, 3);
    EXPECT_GT(Window.Repaints, repaints);

    in.State.GetSettings().Control = TSettingsControl{};
    Feed(50, 30, false); // the engine stopped: not kept
    EXPECT_FALSE(timer.isActive());
}

// Clearing writes the session on the saver's thread; a failure still reaches the user.
TEST_F(MainFlow, ClearingSavesInTheBackgroundAndTellsAFailure) {
    Open();
    TObjLogItem kept;
    kept.AdditIsSave = true;
    kept.AdditRtNum = RtNumOf(2, 3);
    Inside(*Flow).State.GetRtList().GetByNum(kept.AdditRtNum).AddLogItem(kept);
    Flow->CellSelected(3, 2);
    // The session's folder is gone: the save cannot be written.
    const QString base = Inside(*Flow).State.GetSettings().Session.LastName;
    QDir(QFileInfo(base).path()).removeRecursively();
    Window.Answers = {true};
    Flow->Edit().ClearPointLearning();
    Inside(*Flow).Sessions.WaitForSave();
    ASSERT_EQ(Window.Messages.size(), 1);
    EXPECT_TRUE(
        Window.Messages[0].startsWith(QStringLiteral("Не удалось сохранить сессию.\rОшибка: ")))
        << Window.Messages[0].toStdString();
    EXPECT_FALSE(Window.Messages[0].endsWith(QStringLiteral(": "))) << "the reason is told";
}

TEST_F(MainFlow, ClearingLearningAsksAndNoChangesNothing) {
    Open();
    for (TObjRt& rt : Inside(*Flow).State.GetRtList().Items) {
        TObjLogItem kept;
        kept.AdditIsSave = true;
        kept.AdditRtNum = rt.RtNum;
        rt.AddLogItem(kept);
    }
    const QString logFile =
        Inside(*Flow).State.GetSettings().Session.LastName + QStringLiteral(".log.sess");
    const QDateTime before = QFileInfo(logFile).lastModified();
    Window.Answers = {false};
    Flow->Edit().ClearAllLearning();
    EXPECT_EQ(Window.Questions.back(),
              QStringLiteral("Вы действительно хотите очистить все обучение?"));
    EXPECT_EQ(Inside(*Flow).State.GetRtList().GetByNum(5).GetHitCount(), 1u);
    EXPECT_EQ(QFileInfo(logFile).lastModified(), before);

    // One point: asked, cleared, the follow timer switched back on when it ran.
    Flow->CellSelected(3, 2);
    ASSERT_TRUE(Inside(*Flow).FollowTimer.isActive());
    Window.Answers = {true};
    Flow->Edit().ClearPointLearning();
    EXPECT_EQ(Window.Questions.back(),
              QStringLiteral("Вы уверенны что хотите очистить обучение этой РТ?"));
    EXPECT_EQ(Inside(*Flow).State.GetRtList().GetByNum(2 * 16 + 3).GetHitCount(), 0u);
    EXPECT_TRUE(Inside(*Flow).FollowTimer.isActive());
    // A point without hits asks nothing.
    const qsizetype asked = Window.Questions.size();
    Flow->Edit().ClearPointLearning();
    EXPECT_EQ(Window.Questions.size(), asked);

    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    for (const TObjRt& rt : Inside(*Flow).State.GetRtList().Items)
        EXPECT_EQ(rt.GetHitCount(), 0u);
    EXPECT_TRUE(Window.Messages.isEmpty());
}

TEST_F(MainFlow, GeneralLogMenuAndSecondStartDoNothingWrong) {
    Open();
    EXPECT_EQ(Flow->GeneralLogMenu().StartCaption, QStringLiteral("Начать общий лог"));
    EXPECT_FALSE(Flow->GeneralLogMenu().StopEnabled);
    Flow->StartGeneralLogMenu();
    EXPECT_EQ(Flow->GeneralLogMenu().StartCaption, QStringLiteral("Начать новый общий лог"));
    EXPECT_TRUE(Flow->GeneralLogMenu().StopEnabled);
    Flow->StopGeneralLogMenu();
    EXPECT_FALSE(Inside(*Flow).State.GeneralLogOpen());

    // "Старт" twice while the worker starts: one worker, no wait.
    Inside(*Flow).State.GetSettings().Debug.DebugDiagThread = true;
    Flow->StartDiagnostics();
    ASSERT_TRUE(Inside(*Flow).Diagnostic.Busy());
    const TObjDiagnosticThread* worker = Inside(*Flow).Diagnostic.ThreadHandle.get();
    Flow->StartDiagnostics();
    EXPECT_EQ(Inside(*Flow).Diagnostic.ThreadHandle.get(), worker);
    Pump(300);
    EXPECT_TRUE(Window.Running);
    Flow->StopDiagnostics();
    QElapsedTimer t;
    t.start();
    while (Window.Running && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(Window.Running);
    EXPECT_FALSE(Inside(*Flow).Diagnostic.Busy());
}

TEST_F(MainFlow, CloseWritesSettingsAndSession) {
    Open();
    Flow->SetGridView(32);
    Inside(*Flow).State.GetSettings().InterfaceUser.FormWidth = 1000;
    TObjLogItem kept;
    kept.AdditIsSave = true;
    kept.AdditRtNum = 17;
    kept.ItemFlowAirCycle = 200;
    Inside(*Flow).State.GetRtList().GetByNum(17).AddLogItem(kept);
    const QString base = Inside(*Flow).State.GetSettings().Session.LastName;
    EXPECT_TRUE(Flow->Shutdown());
    const TIniFile ini(Inside(*Flow).State.GetSettings().FilePath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("InterfaceUser"), QStringLiteral("GridStatus"), {}),
              QStringLiteral("32"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("InterfaceUser"), QStringLiteral("Form.Width"), {}),
              QStringLiteral("1000"));
    QFile log(base + QStringLiteral(".log.sess"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_GE(log.readAll().count('\n'), 2); // header and the kept sample
}

TEST_F(MainFlow, RelearningFromTheGeneralLogGivesTheLiveLearningBack) {
    Open();
    // Only stationarity: the first four samples in each point are refused.
    const QString generalLog = RecordGeneralLog();
    std::vector<std::pair<uint32_t, TRtCounts>> live;
    for (const TObjRt& rt : Inside(*Flow).State.GetRtList().Items)
        live.emplace_back(rt.GetHitCount(), rt.Counts);
    const QString hint = Flow->CellHint(Window.SelCol, Window.SelRow);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Попаданий: 16\nОтсчетов в РТ: 20, записано: 16\n"
                                               "Не прошли условия:\n  Станц. RPM/Дроссель: 4 "
                                               "(20%)\n")))
        << hint.toStdString();
    EXPECT_FALSE(Flow->CellMarked(0, 0)); // marks are off by default
    Flow->SetTrustMarks(true);
    EXPECT_TRUE(Flow->CellMarked(0, 0)); // a point without samples
    ASSERT_TRUE(Inside(*Flow).State.GetSettings().ConfigSave());
    EXPECT_TRUE(
        TObjSettings(Inside(*Flow).State.GetSettings().FilePath(), true).InterfaceUser.TrustMarks);

    // Not while diagnostics run: the live samples would be lost.
    Inside(*Flow).DiagnosticRunning = true;
    EXPECT_EQ(Flow->StartRelearn(generalLog), nullptr);
    EXPECT_EQ(Window.Messages.takeLast(),
              QStringLiteral("Остановите диагностику перед обучением по логу"));
    Inside(*Flow).DiagnosticRunning = false;

    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    auto same = [&] {
        for (int n = 0; n < kRtCount; ++n) {
            const TObjRt& rt = Inside(*Flow).State.GetRtList().Items[static_cast<size_t>(n)];
            if (rt.GetHitCount() != live[static_cast<size_t>(n)].first ||
                !(rt.Counts == live[static_cast<size_t>(n)].second))
                return false;
        }
        return true;
    };
    // A cancelled run changes nothing and says nothing.
    {
        auto run = Flow->StartRelearn(generalLog);
        ASSERT_NE(run, nullptr);
        run->Cancel();
        Flow->FinishRelearn(*run);
        EXPECT_TRUE(Window.Messages.isEmpty());
        EXPECT_EQ(Inside(*Flow)
                      .State.GetRtList()
                      .GetByNum(RtNumOf(Window.SelRow, Window.SelCol))
                      .Counts.Seen,
                  0u);
    }
    auto run = Flow->StartRelearn(generalLog);
    ASSERT_NE(run, nullptr);
    run->Run();
    Flow->FinishRelearn(*run);
    Inside(*Flow).Sessions.WaitForSave(); // the outcome is told once the session is written
    ASSERT_EQ(Window.Messages.size(), 1);
    EXPECT_TRUE(Window.Messages[0].startsWith(QStringLiteral("Обучение по логу")))
        << Window.Messages[0].toStdString();
    EXPECT_TRUE(same());

    // The session was saved from the re-learned points, counts included.
    Inside(*Flow).State.GetSessionLog()->Flush();
    TObjFileLogImport sessionLog(
        Inside(*Flow).State.GetSettings().Session.LastName + QStringLiteral(".log.sess"), true);
    EXPECT_EQ(sessionLog.GetLogList().ItemCount(), 22);
    const TIniFile ini(Inside(*Flow).State.GetSettings().Session.LastName +
                       QStringLiteral(".ini.sess"));
    EXPECT_EQ(ini.KeyNames(QStringLiteral("RtCounts")).size(), 3); // the fields and two points

    const QString csv = QDir(Home.path()).filePath(QStringLiteral("t.csv"));
    EXPECT_TRUE(Flow->ExportCsv(csv));
    EXPECT_FALSE(Flow->ExportCsv(QDir(Home.path()).filePath(QStringLiteral("no/dir/t.csv"))));
    EXPECT_TRUE(Window.Messages.last().startsWith(QStringLiteral("Не удалось записать файл")));
}

TEST_F(MainFlow, PreparedViewIsRestoredMarksFilledPointsAndSaysWhy) {
    Open(QStringLiteral("[InterfaceUser]\r\nGridStatus=2048\r\n"
                        "[ExportPrepare]\r\nTrustedOnly=1\r\nFill=1\r\n"));
    EXPECT_EQ(Inside(*Flow).Grid.View(), kViewBcnPrepared);
    TObjRt& rt = Inside(*Flow).State.GetRtList().GetByNum(static_cast<uint8_t>(RtNumOf(4, 4)));
    for (int k = 0; k < 6; ++k) {
        TObjLogItem s;
        s.AdditIsSave = true;
        s.ItemFlowAirCycle = rt.CtpBcn * 1.1f;
        s.ItemKoef = 1;
        rt.AddLogItem(s);
    }
    Flow->RefreshGrid(true);
    EXPECT_FALSE(Flow->CellMarked(4, 4)); // learned
    EXPECT_TRUE(Flow->CellMarked(5, 4));  // filled (throttle 5, RPM 4)
    EXPECT_FALSE(Flow->CellMarked(6, 4)); // out of reach: the firmware value
    const QString hint = Flow->CellHint(5, 4);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Подготовленная таблица: ")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Заполнено от надёжных соседних точек: 1, радиус 1")))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Достоверность: "))); // the point's own hint follows

    Flow->SetGridView(1);
    EXPECT_FALSE(Flow->CellMarked(5, 4));
    EXPECT_FALSE(Flow->CellHint(5, 4).contains(QStringLiteral("Подготовленная")));
}

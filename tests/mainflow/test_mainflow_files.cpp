// The main flow's menu commands with files, headless: the re-learning run driven from a timer,
// the grid's picture written whole or not at all, the firmware import it hosts.
#include "MainFlowTest.h"
#include "TestFirmware.h"
#include "TestSupport.h"
#include "UGridGeometry.h"
#include "UMainFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace {
class MainFlowFiles : public MainFlowTest {
protected:
    void SetUp() override {
        MainFlowTest::SetUp();
        Open();
    }
    bool PumpUntilRelearnEnds() {
        return PumpUntil([this] { return !Flow->RelearnRunning(); });
    }
};
} // namespace

TEST_F(MainFlowFiles, RelearningRunsFromATimerUnderTheWindowsProgress) {
    const QString generalLog = RecordGeneralLog();
    ASSERT_EQ(Hits(), 22u);
    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    Inside(*Flow).Sessions.WaitForSave();
    ASSERT_EQ(Hits(), 0u);

    // A cancelled file dialog starts nothing.
    Flow->MenuRelearnFromLog();
    EXPECT_FALSE(Flow->RelearnRunning());
    EXPECT_TRUE(Window.Progress.empty());

    // The menu returns at once; the progress shows the file's name.
    Window.OpenAnswer = generalLog;
    Flow->MenuRelearnFromLog();
    ASSERT_TRUE(Flow->RelearnRunning());
    ASSERT_EQ(Window.Progress.size(), 1u);
    EXPECT_TRUE(Window.Progress[0].Running);
    EXPECT_EQ(Window.Progress[0].Caption,
              QStringLiteral("Обучение по логу ") + QFileInfo(generalLog).fileName());
    // Cancelled from the window: the dialog closes, nothing changes, nothing is said.
    Flow->CancelRelearn();
    ASSERT_TRUE(PumpUntilRelearnEnds());
    EXPECT_FALSE(Window.Progress.back().Running);
    EXPECT_EQ(Hits(), 0u);
    EXPECT_TRUE(Window.Messages.isEmpty());

    // To the end: the progress only rises, the learning comes back, the outcome is told once
    // the session is written. A second start while it runs is ignored.
    Window.Progress.clear();
    Flow->MenuRelearnFromLog();
    Flow->MenuRelearnFromLog();
    ASSERT_TRUE(PumpUntilRelearnEnds());
    ASSERT_GE(Window.Progress.size(), 2u);
    EXPECT_FALSE(Window.Progress.back().Running);
    for (size_t i = 1; i + 1 < Window.Progress.size(); ++i) {
        EXPECT_TRUE(Window.Progress[i].Running);
        EXPECT_GE(Window.Progress[i].Permille, Window.Progress[i - 1].Permille);
    }
    EXPECT_EQ(Hits(), 22u);
    Inside(*Flow).Sessions.WaitForSave();
    ASSERT_EQ(Window.Messages.size(), 1);
    EXPECT_TRUE(Window.Messages[0].startsWith(QStringLiteral("Обучение по логу")));

    // Closing while a run goes on ends it without a change.
    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    Flow->MenuRelearnFromLog();
    ASSERT_TRUE(Flow->RelearnRunning());
    Flow->Shutdown();
    EXPECT_FALSE(Flow->RelearnRunning());
    EXPECT_FALSE(Window.Progress.back().Running);
    EXPECT_EQ(Hits(), 0u);
}

TEST_F(MainFlowFiles, GridPictureIsWrittenWholeOrNotAtAll) {
    const QByteArray old("old picture");
    const QString existing = InHome(QStringLiteral("grid.png"));
    const struct {
        const char* Name;
        QString Path;
        QByteArray Picture;
        bool Written;
    } cases[] = {
        {"a new file", InHome(QStringLiteral("new.png")), QByteArray("\x89PNG new"), true},
        {"over an old file", existing, QByteArray("\x89PNG newer"), true},
        {"no picture", existing, QByteArray(), false},
        {"no folder", InHome(QStringLiteral("no/dir/grid.png")), QByteArray("\x89PNG"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        Window.Messages.clear();
        Window.SaveAnswer = c.Path;
        Window.Picture = c.Picture;
        EXPECT_EQ(Flow->MenuSaveGridPicture(), c.Written);
        QFile written(c.Path);
        if (c.Written) {
            EXPECT_TRUE(Window.Messages.isEmpty());
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll(), c.Picture);
        } else {
            ASSERT_EQ(Window.Messages.size(), 1);
            EXPECT_TRUE(Window.Messages[0].startsWith(
                QStringLiteral("Не удалось сохранить таблицу в файл \"") + c.Path + u'"'));
            if (written.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(written.readAll(), old);
            }
        }
    }
    // A cancelled dialog writes and says nothing.
    Window.SaveAnswer.clear();
    Window.Messages.clear();
    EXPECT_FALSE(Flow->MenuSaveGridPicture());
    EXPECT_TRUE(Window.Messages.isEmpty());
}

TEST_F(MainFlowFiles, HostsTheFirmwareImportAndThePointView) {
    Window.OpenAnswer = InHome(QStringLiteral("cmgt_j7es__j7es.bin"));
    ASSERT_TRUE(WriteTestFirmware(Window.OpenAnswer, TTestGrid::Other));
    Flow->MenuImportFirmware();
    EXPECT_FALSE(Flow->ImportBusy());
    EXPECT_EQ(Window.MapChoosers, 1);
    EXPECT_EQ(Window.Panels[static_cast<int>(TStatusPanel::Firmware)],
              QStringLiteral("cmgt_j7es__j7es.bin"));
    // The session was saved with the new firmware, by a worker.
    Inside(*Flow).Sessions.WaitForSave();
    const QString base = Inside(*Flow).State.GetSettings().Session.LastName;
    QFile config(base + QStringLiteral(".ini.sess"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("cmgt_j7es__j7es.bin"));

    const int repaints = Window.Repaints;
    Flow->RefreshRtCellByNum(RtNumOf(2, 3), false);
    EXPECT_EQ(Window.Repaints, repaints);
    Flow->RefreshRtCellByNum(RtNumOf(2, 3), true);
    EXPECT_EQ(Window.Repaints, repaints + 1);
}

// "Текущая точка" shows the imported firmware's values of the selected point at once.
TEST_F(MainFlowFiles, FirmwareImportShowsTheNewValuesOfTheSelectedPoint) {
    Flow->CellSelected(3, 2);
    const TCurrentPointTexts before = Window.Point;
    Window.OpenAnswer = InHome(QStringLiteral("cmgt_j7es__j7es.bin"));
    ASSERT_TRUE(WriteTestFirmware(Window.OpenAnswer, TTestGrid::Other));
    Flow->MenuImportFirmware();
    ASSERT_EQ(Window.Panels[static_cast<int>(TStatusPanel::Firmware)],
              QStringLiteral("cmgt_j7es__j7es.bin"));
    const TObjRt& rt =
        Inside(*Flow).State.GetRtList().GetByNum(static_cast<uint8_t>(RtNumOf(2, 3)));
    const TObjCtpProgram& model = Inside(*Flow).State.GetActiveCtpProgram();
    EXPECT_EQ(rt.RtRpm, model.ValueRPM[2]);
    EXPECT_EQ(
        Window.Point.Caption,
        QStringLiteral("Текущая точка: %1 x %2%").arg(model.ValueRPM[2]).arg(model.ValueDros[3]));
    EXPECT_EQ(Window.Point.BcnProg, QString::number(rt.GetBcnProg()));
    EXPECT_NE(Window.Point.BcnProg, before.BcnProg);
    EXPECT_NE(Window.Point.PcnProg, before.PcnProg);
}

// A session opens on a worker while the window goes on; a re-learning run and the close each
// let it go in first, so that the run starts from its points and the settings name it.
TEST_F(MainFlowFiles, ASessionOpensWhileTheWindowGoesOn) {
    const QString generalLog = RecordGeneralLog();
    TMainFlowProbe in = Inside(*Flow);
    ASSERT_TRUE(in.Sessions.SaveSession());
    const QString first = in.State.GetSettings().Session.LastName;
    const auto startNew = [this](const QString& Name) {
        Window.SaveAnswer =
            InHome(QStringLiteral("sessions/") + Name + QStringLiteral(".ini.sess"));
        Flow->NewSession();
        return Hits() == 0;
    };
    const auto openFirst = [&] {
        Window.OpenAnswer = first + QStringLiteral(".ini.sess");
        Flow->OpenSession();
        return in.Sessions.OpenPending() && Hits() == 0;
    };

    ASSERT_TRUE(startNew(QStringLiteral("second")));
    ASSERT_TRUE(openFirst());
    ASSERT_TRUE(PumpUntil([&in] { return !in.Sessions.OpenPending(); }));
    EXPECT_EQ(in.State.GetSettings().Session.LastName, first);
    EXPECT_EQ(Hits(), 22u);
    EXPECT_TRUE(Window.Messages.isEmpty()) << qPrintable(Window.Messages.join(u'\n'));

    ASSERT_TRUE(startNew(QStringLiteral("third")));
    ASSERT_TRUE(openFirst());
    const std::unique_ptr<TRelearn> run = Flow->StartRelearn(generalLog);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(in.Sessions.OpenPending());
    EXPECT_EQ(Hits(), 22u);

    ASSERT_TRUE(startNew(QStringLiteral("fourth")));
    ASSERT_TRUE(openFirst());
    ASSERT_TRUE(Flow->Shutdown());
    EXPECT_EQ(TObjSettings(InHome(QStringLiteral("config.ini")), true).Session.LastName, first);
}

// A session switch is announced once: the grid is drawn, the caption and "Текущая точка" are set
// once each, whatever the switch changed.
TEST_F(MainFlowFiles, ASessionSwitchRedrawsOnce) {
    RecordGeneralLog();
    TMainFlowProbe in = Inside(*Flow);
    ASSERT_TRUE(in.Sessions.SaveSession());
    const QString first = in.State.GetSettings().Session.LastName;
    const auto counts = [this] {
        return std::array<int, 3>{Window.Repaints, Window.Captions, Window.PointShows};
    };

    auto before = counts();
    Window.SaveAnswer = InHome(QStringLiteral("sessions/second.ini.sess"));
    Flow->NewSession();
    EXPECT_EQ(in.State.GetSessionName(), QStringLiteral("second"));
    EXPECT_EQ(counts()[0] - before[0], 1) << "repaints";
    EXPECT_EQ(counts()[1] - before[1], 1) << "captions";
    EXPECT_EQ(counts()[2] - before[2], 1) << "current point";

    before = counts();
    Window.OpenAnswer = first + QStringLiteral(".ini.sess");
    Flow->OpenSession();
    ASSERT_TRUE(PumpUntil([&in] { return !in.Sessions.OpenPending(); }));
    EXPECT_EQ(in.State.GetSettings().Session.LastName, first);
    EXPECT_EQ(counts()[0] - before[0], 1) << "repaints";
    EXPECT_EQ(counts()[1] - before[1], 1) << "captions";
    EXPECT_EQ(counts()[2] - before[2], 1) << "current point";
}

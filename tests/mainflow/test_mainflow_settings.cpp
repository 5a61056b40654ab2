// The settings the main window shows and changes itself go through the main flow, and a full
// config.ini comes through a start and a close unchanged but for the session it names.
#include "FakeMainWindow.h"
#include "MainFlowProbe.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UMainFlow.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class MainFlowSettings : public ::testing::Test {
protected:
    QTemporaryDir Home;
    QString App;
    QString Path;
    TFakeMainWindow Window;

    void SetUp() override {
        qputenv("ORVALIS_HOME", QFile::encodeName(Home.path()));
        App = QDir(Home.path()).absolutePath() + u'/';
        Path = App + QStringLiteral("config.ini");
        for (const char* folder : {"sessions", "logs", "maps"})
            QDir(App).mkpath(QLatin1String(folder));
    }
    void TearDown() override { qunsetenv("ORVALIS_HOME"); }

    std::unique_ptr<TMainFlow> Start() {
        auto flow = std::make_unique<TMainFlow>(std::make_unique<TObjSettings>(Path, true), Window);
        flow->Startup();
        Inside(*flow).Sessions.WaitForOpen();
        return flow;
    }
};

QByteArray WithoutLastName(QByteArray bytes) {
    const qsizetype at = bytes.indexOf("LastName=");
    if (at >= 0) bytes.remove(at, bytes.indexOf("\r\n", at) - at);
    return bytes;
}
} // namespace

TEST_F(MainFlowSettings, FullConfigSurvivesAStartAndACloseByteForByte) {
    {
        // Every key away from its default where the run cannot change it back.
        TObjSettings s(Path, false, QRect(40, 30, 900, 700));
        s.ComPort.Speed = 38400;
        s.ComPort.Device = QStringLiteral("/dev/ttyUSB1");
        s.ComPort.TimeOutsRead = 740;
        s.Debug.Enabled = true;
        s.InterfaceUser.GridStatus = 16;
        s.InterfaceUser.FormMaximize = true;
        s.InterfaceUser.LiveChart = true;
        s.InterfaceUser.TrustMarks = true;
        s.Study.MinHit = 9;
        s.Study.O2CountSwitch = 2;
        s.Control.Alf = false;
        s.Control.Fuel = false;
        s.Pathes.CtpProgram = App + QStringLiteral("прошивки/");
        s.Session.AutoOpen = false;
        s.Session.MaxCount = 7;
        s.CtpImport.UnpackerProg = QStringLiteral("/usr/bin/unpack");
        s.Log.Format = 1;
        s.Log.ExportedValues.fill(false);
        s.Prepare = {true, true, 2, true, true, 20};
        ASSERT_TRUE(s.ConfigSave());
    }
    QByteArray unknown;
    ASSERT_TRUE(EncodeCp1251(QStringLiteral("; мои заметки\r\n[Mine]\r\nkeep=me\r\n"), unknown));
    const QByteArray before = unknown + ReadBytes(Path);
    ASSERT_TRUE(WriteBytes(Path, before));

    auto flow = Start();
    flow->StorePlacement(flow->StoredPlacement()); // the window closes where it opened
    EXPECT_TRUE(flow->Shutdown());
    EXPECT_TRUE(Window.Messages.isEmpty()) << qPrintable(Window.Messages.join(u'\n'));
    EXPECT_EQ(WithoutLastName(ReadBytes(Path)), WithoutLastName(before));
}

TEST_F(MainFlowSettings, WindowSettingsGoThroughTheFlow) {
    auto flow = Start();
    const TWindowPlacement first = flow->StoredPlacement();
    EXPECT_EQ(first.Bounds, QRect());
    EXPECT_FALSE(first.Maximized);
    EXPECT_FALSE(flow->LiveChartShown());
    EXPECT_FALSE(flow->TrustMarksShown());
    EXPECT_TRUE(flow->LearningSwitches().Adsorber);

    flow->StorePlacement({QRect(15, 25, 640, 480), true});
    flow->SetLiveChart(true);
    flow->SetTrustMarks(true);
    flow->SetCondition(0, false);
    flow->UseDevice(QStringLiteral("/dev/pts/4"));
    const TFileDialogRequest picture = flow->PictureDialog();
    EXPECT_EQ(picture.InitialDir, App + QStringLiteral("logs/"));
    EXPECT_EQ(picture.FileName, Inside(*flow).State.GetSessionName() + QStringLiteral(".png"));
    EXPECT_EQ(picture.DefaultExt, QStringLiteral("png"));
    ASSERT_TRUE(flow->Shutdown());
    flow.reset();

    auto again = Start();
    const TWindowPlacement stored = again->StoredPlacement();
    EXPECT_EQ(stored.Bounds, QRect(15, 25, 640, 480));
    EXPECT_TRUE(stored.Maximized);
    EXPECT_TRUE(again->LiveChartShown());
    EXPECT_TRUE(again->TrustMarksShown());
    EXPECT_FALSE(again->LearningSwitches().EngineWork);
    EXPECT_EQ(Inside(*again).State.GetSettings().PortDeviceName(), QStringLiteral("/dev/pts/4"));
}

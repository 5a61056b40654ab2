// The demo's start as the program runs it once its window shows, headless: the simulated ECU's
// firmware is imported, then diagnostics start against the simulated ECU.
#include "EcuDemoOptions.h"
#include "MainFlowTest.h"

namespace {
class DemoStart : public MainFlowTest {
protected:
    std::unique_ptr<TEcuPtyServer> Ecu;
    QString Firmware;

    void SetUp() override {
        MainFlowTest::SetUp();
        Ecu = std::make_unique<TEcuPtyServer>(DemoEcuOptions());
        Firmware = InHome(QStringLiteral("demo-ecu.bin"));
        QString why;
        ASSERT_TRUE(Ecu->Model().WriteFirmwareImage(Firmware, &why)) << why.toStdString();
        std::string error;
        ASSERT_TRUE(Ecu->Open(&error)) << error;
        ASSERT_TRUE(Ecu->Start());
    }
    void TearDown() override {
        if (Flow) {
            Flow->StopDiagnostics();
            PumpUntil([this] { return !Inside(*Flow).Diagnostic.Busy(); });
        }
        MainFlowTest::TearDown();
        Ecu.reset();
    }
};
} // namespace

// The import at start is the demo's, not the user's: "Правка" offers nothing to take back, and
// the samples that come are learned against that firmware. A later import of the user's is a
// step to undo as ever.
TEST_F(DemoStart, ImportsTheEcusFirmwareWithoutAnUndoStepThenRuns) {
    Open();
    Flow->UseDevice(QString::fromStdString(Ecu->DevicePath()));
    Flow->StartDemo(Firmware);
    EXPECT_TRUE(Inside(*Flow).State.IsCtpProgramImported());
    EXPECT_EQ(Window.Panels[static_cast<int>(TStatusPanel::Firmware)],
              Inside(*Flow).State.GetActiveCtpProgram().ProgName);
    EXPECT_FALSE(Flow->Edit().EditMenu().UndoEnabled);
    EXPECT_FALSE(Window.Edit.UndoEnabled);
    EXPECT_EQ(Window.Edit.UndoCaption, QStringLiteral("Отменить"));
    EXPECT_TRUE(Window.Messages.isEmpty()) << Window.Messages.join(u'\n').toStdString();

    ASSERT_TRUE(PumpUntil([this] { return Window.Running && Window.PanelsShown >= 3; }));
    EXPECT_FALSE(Flow->Edit().EditMenu().UndoEnabled);
    Flow->StopDiagnostics();
    ASSERT_TRUE(PumpUntil([this] { return !Window.Running; }));

    Window.OpenAnswer = Firmware;
    Flow->MenuImportFirmware();
    EXPECT_EQ(Window.Edit.UndoCaption, QStringLiteral("Отменить: импорт прошивки"));
}

// A firmware that will not load is told, and the demo runs on without it.
TEST_F(DemoStart, RunsOnWhenTheFirmwareWillNotLoad) {
    Open();
    Flow->UseDevice(QString::fromStdString(Ecu->DevicePath()));
    Flow->StartDemo(InHome(QStringLiteral("missing.bin")));
    EXPECT_FALSE(Inside(*Flow).State.IsCtpProgramImported());
    EXPECT_EQ(Window.Messages.size(), 1);
    EXPECT_FALSE(Flow->Edit().EditMenu().UndoEnabled);
    EXPECT_TRUE(PumpUntil([this] { return Window.Running && Window.PanelsShown >= 1; }));
}

// Diagnostics and a re-learning from a log exclude each other, decided by the flow: in the
// moment before the re-learning's progress shows, "Старт" is refused with a message too.
#include "MainFlowTest.h"
#include "TestSupport.h"

TEST_F(MainFlowTest, DiagnosticsAreRefusedWhileARelearningRunsEvenBeforeItsProgressShows) {
    Open();
    const QString log = RecordGeneralLog();
    Inside(*Flow).State.GetSettings().Debug.DebugDiagThread = true;
    Window.OpenAnswer = log;
    Flow->MenuRelearnFromLog();
    // From here the window's modal progress shows only after 300 ms; until then "Старт" can be
    // pressed, and no event has been handled yet.
    ASSERT_TRUE(Flow->RelearnRunning());
    Window.Messages.clear();

    Flow->StartDiagnostics();
    EXPECT_FALSE(Inside(*Flow).Diagnostic.Busy());
    ASSERT_FALSE(Window.Messages.isEmpty());
    EXPECT_EQ(Window.Messages.last(),
              QStringLiteral("Запустить диагностику сейчас нельзя: идет обучение по логу."));

    // Once the run ends, "Старт" works again.
    ASSERT_TRUE(PumpUntil([this] { return !Flow->RelearnRunning(); }));
    Flow->StartDiagnostics();
    EXPECT_TRUE(Inside(*Flow).Diagnostic.Busy());
    ASSERT_TRUE(PumpUntil([this] { return Window.Running; }));
    Flow->StopDiagnostics();
    EXPECT_TRUE(PumpUntil([this] { return !Inside(*Flow).Diagnostic.Busy(); }));
}

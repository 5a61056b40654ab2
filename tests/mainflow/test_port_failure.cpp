// A port that will not open: the reason and what to do are told at once, not only in the
// status bar's cut text and its hover.
#include "MainFlowTest.h"

TEST_F(MainFlowTest, APortThatWillNotOpenTellsTheReasonAndTheFix) {
    Open();
    TObjSettings& s = Inside(*Flow).State.GetSettings();
    s.ComPort.Device = QStringLiteral("/dev/orvalis-no-such-port");
    s.ComPort.AttempRecconect = 1;
    Window.Messages.clear();
    Flow->StartDiagnostics();
    ASSERT_TRUE(PumpUntil([this] { return !Inside(*Flow).Diagnostic.Busy() && !Window.Running; }));
    ASSERT_FALSE(Window.Messages.isEmpty());
    EXPECT_EQ(Window.Messages.last(),
              QStringLiteral("Диагностика не запущена.\rНе удалось отрыть COM порт (устройство не "
                             "найдено; подключён ли адаптер?)"));
}

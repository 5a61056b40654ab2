// The controller on the main thread: status log, status texts, menu state, samples and
// learning, with a fake main window; end to end against the simulated ECU where a worker runs.
#include "FakeDiagnosticView.h"
#include "LinkTestSupport.h"
#include "TextCodec.h"
#include "UGridGeometry.h"
#include "UObjDiagnostic.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {
class Controller : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TTunerState State{std::make_unique<TObjSettings>(QString(), false)};
    TObjSettings& Settings = State.GetSettings();
    TFakeDiagnosticView View;

    void SetUp() override {
        Settings.Pathes.LogDir = Dir.path() + u'/';
        TSettingsComPort& c = Settings.ComPort;
        c.TimeOutsQuery = 5;
        c.TimeOutsRead = 100;
        c.TimeOutsWrite = 100;
        c.AttempQuery = 2;
        c.AttempRecconect = 3;
    }

    // The text after the time stamp; checks that the stamp is there.
    static QString Text(const QString& line) {
        static const QRegularExpression stamp(
            QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\] "));
        const auto m = stamp.match(line);
        return m.hasMatch() ? line.mid(m.capturedLength()) : QStringLiteral("(no stamp) ") + line;
    }

    static TDiagnosticResult Result(uint8_t status, const QString& error = QString()) {
        TDiagnosticResult r;
        r.Status = status;
        r.ErrorStr = error;
        return r;
    }

    bool WaitStopped(int ms) {
        return PumpUntil([&] { return View.MenuStops > 0; }, ms);
    }
};
} // namespace

TEST_F(Controller, StartWithoutAPort) {
    Settings.ComPort.Device = QStringLiteral("/dev/orvalis-no-such-port");
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(WaitStopped(5000));

    // The documented text, then why, in words the user can act on.
    const QString openError =
        QStringLiteral("Ошибка: Ошибка открытия порта: Не удалось отрыть COM порт (устройство не "
                       "найдено; подключён ли адаптер?)");
    QStringList texts;
    for (const QString& line : diagnostic.LogSession)
        texts << Text(line);
    EXPECT_EQ(texts, (QStringList{"Поток начал работу", openError, "Начало попытки переподключения",
                                  openError, "Начало попытки переподключения", openError,
                                  "Поток закончил работу", "Поток уничтожен"}));
    EXPECT_EQ(View.LogLines, diagnostic.LogSession);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ОТКЛЮЧЕНО"));
    EXPECT_EQ(View.StatusColor, 0x800000u);
    EXPECT_EQ(View.Panels[1], QStringLiteral("Отключенно"));
    EXPECT_EQ(View.Panels[6], openError);
    EXPECT_FALSE(View.Running);
    EXPECT_EQ(diagnostic.ThreadHandle, nullptr);
    EXPECT_FALSE(diagnostic.ThreadOpened);
}

TEST_F(Controller, HealthyRunThenStop) {
    TSimulatedEcu ecu(QuickEcu());
    Settings.ComPort.Device = ecu.Device();
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(PumpUntil([&] { return View.Samples.size() >= 5; }, 5000));
    EXPECT_TRUE(View.Running);
    EXPECT_TRUE(State.GeneralLogOpen());
    EXPECT_EQ(View.Panels[1], QStringLiteral("Подключенно"));
    EXPECT_EQ(View.Panels[6], QString());
    EXPECT_EQ(View.StatusLine, QStringLiteral("ПОДКЛЮЧЕНИЕ"));
    EXPECT_TRUE(diagnostic.FlagSession);

    QElapsedTimer stop;
    stop.start();
    diagnostic.Stop();
    EXPECT_LT(stop.elapsed(), 1000);
    ASSERT_TRUE(WaitStopped(2000));

    const QStringList& log = diagnostic.LogSession;
    EXPECT_EQ(log.count(QStringLiteral("Прочитанны данные диагностики")), 1);
    ASSERT_GE(log.size(), 5);
    QStringList tail;
    for (qsizetype i = log.size() - 5; i < log.size(); ++i)
        tail << Text(log[i]);
    EXPECT_EQ(tail, (QStringList{"Диагностическая сессия закрыта", "Отключились от ЭБУ",
                                 "COM порт закрыт", "Поток закончил работу", "Поток уничтожен"}));
    EXPECT_EQ(Text(log[0]), QStringLiteral("Поток начал работу"));
    EXPECT_EQ(View.Panels[1], QStringLiteral("Отключенно"));
    EXPECT_EQ(View.StatusLine, QStringLiteral("ОТКЛЮЧЕНО"));
    EXPECT_FALSE(State.GeneralLogOpen());
    EXPECT_EQ(View.Refreshes, 1);
    EXPECT_FALSE(View.Running);

    // Samples arrive in order, classified on the active grid.
    for (size_t i = 1; i < View.Samples.size(); ++i)
        EXPECT_GE(View.Samples[i].CounterTime, View.Samples[i - 1].CounterTime);
    for (const TObjLogItem& s : View.Samples)
        EXPECT_EQ(s.AdditRtNum, RtNumOf(s.AdditRtRpm, s.AdditRtDros));
}

TEST_F(Controller, StatusTextsFollowTheResults) {
    TObjDiagnostic diagnostic(State, View);
    auto feed = [&](uint8_t status, const QString& error = QString()) {
        diagnostic.ReadMessage(Result(status, error));
    };
    feed(StatusComOpened);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ПОДКЛЮЧЕНИЕ"));
    feed(StatusReconnect);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ПОПЫТКА РЕСТАРТА"));
    // The reconnect's own progress keeps the restart text.
    for (uint8_t s : {StatusComOpened, StatusEcuConnected, StatusSessionOpened})
        feed(s);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ПОПЫТКА РЕСТАРТА"));
    EXPECT_EQ(View.Panels[1], QStringLiteral("Подключенно"));
    feed(StatusSessionClosed);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ОТКЛЮЧЕНО"));
    EXPECT_EQ(View.Panels[1], QStringLiteral("Отключенно"));
    feed(StatusComOpened);
    EXPECT_EQ(View.StatusLine, QStringLiteral("ПОДКЛЮЧЕНИЕ"));

    // Errors: the fixed text, then ": " and the worker's reason when there is one.
    feed(StatusSessionError);
    EXPECT_EQ(View.Panels[6], QStringLiteral("Ошибка: Ошибка открытия диагностической сессии"));
    feed(StatusDataError, QStringLiteral("Таймаут чтения"));
    EXPECT_EQ(View.Panels[6], QStringLiteral("Ошибка: Ошибка получения данных: Таймаут чтения"));
    EXPECT_EQ(Text(diagnostic.LogSession.back()),
              QStringLiteral("Ошибка: Ошибка получения данных: Таймаут чтения"));
    feed(StatusError, QStringLiteral("x"));
    EXPECT_EQ(diagnostic.LastErrror, QStringLiteral("Неизвестная ошибка: x"));
    feed(StatusConnectError);
    EXPECT_EQ(diagnostic.LastErrror, QStringLiteral("Ошибка подключения к ЭБУ"));
    // Closing statuses leave the error on the status bar.
    feed(StatusComClosed);
    EXPECT_EQ(View.Panels[6], QStringLiteral("Ошибка: Ошибка подключения к ЭБУ"));
    // Unknown codes change nothing but still refresh the panels.
    const qsizetype lines = diagnostic.LogSession.size();
    feed(99);
    EXPECT_EQ(diagnostic.LogSession.size(), lines);
    // A remark on the port is a line of its own and leaves the error and the flags alone.
    feed(StatusPortNote, QStringLiteral("Драйвер порта не включил режим низкой задержки"));
    EXPECT_EQ(Text(diagnostic.LogSession.back()),
              QStringLiteral("Драйвер порта не включил режим низкой задержки"));
    EXPECT_EQ(View.Panels[6], QStringLiteral("Ошибка: Ошибка подключения к ЭБУ"));
    EXPECT_FALSE(diagnostic.FlagOpened);

    // Consecutive data answers write one line; another line between lets the next one write.
    TDiagnosticResult data = Result(StatusNewData);
    data.Data.Content[0] = 0x61;
    data.Data.Length = 38;
    diagnostic.ReadMessage(data);
    diagnostic.ReadMessage(data);
    EXPECT_EQ(diagnostic.LogSession.back(), QStringLiteral("Прочитанны данные диагностики"));
    EXPECT_EQ(diagnostic.LogSession.count(QStringLiteral("Прочитанны данные диагностики")), 1);
    EXPECT_EQ(View.Panels[6], QString());
    feed(StatusReconnect);
    diagnostic.ReadMessage(data);
    EXPECT_EQ(diagnostic.LogSession.count(QStringLiteral("Прочитанны данные диагностики")), 2);
    EXPECT_EQ(View.Samples.size(), 3u);
}

// A sample's time is in hundredths of a second since the controller was created.
TEST_F(Controller, SampleTimeCountsHundredthsSinceCreation) {
    TObjDiagnostic diagnostic(State, View);
    diagnostic.TimeStart =
        static_cast<int32_t>(static_cast<uint32_t>(TObjDiagnostic::NowHundredths()) - 12345u);
    TDiagnosticResult data = Result(StatusNewData);
    data.Data.Content[0] = 0x61;
    diagnostic.ReadMessage(data);
    ASSERT_EQ(View.Samples.size(), 1u);
    EXPECT_GE(View.Samples[0].CounterTime, 12345u);
    EXPECT_LE(View.Samples[0].CounterTime, 12347u);
}

TEST_F(Controller, SessionResetsTheLearningState) {
    TObjDiagnostic diagnostic(State, View);
    diagnostic.Study.StudyLastRt = 17;
    diagnostic.Study.StudyRDCycles = 9;
    diagnostic.Study.StudyO2Stan = {true, false};
    diagnostic.ReadMessage(Result(StatusSessionOpened));
    EXPECT_EQ(diagnostic.Study.StudyLastRt, 0);
    EXPECT_EQ(diagnostic.Study.StudyRDCycles, 0u);
    EXPECT_TRUE(diagnostic.Study.StudyO2Stan.empty());
    EXPECT_EQ(diagnostic.Study.StudyO2StanLast.size(), 1u);
}

TEST_F(Controller, DebugModeWithoutAPortAndItsComLog) {
    Settings.Debug.DebugDiagThread = true;
    Settings.Debug.DataInterval = 10;
    Settings.Debug.SaveComLog = true;
    Settings.ComPort.Device.clear();
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(PumpUntil([&] { return View.Samples.size() >= 3; }, 5000));
    diagnostic.Stop();
    ASSERT_TRUE(WaitStopped(2000));
    // The canned block: idle at 850 rpm, coolant 89.
    EXPECT_EQ(View.Samples[0].ItemRPM, 850);
    EXPECT_EQ(View.Samples[0].ItemTWAT, 89);
    QStringList texts;
    for (const QString& line : diagnostic.LogSession.mid(diagnostic.LogSession.size() - 4))
        texts << Text(line);
    EXPECT_EQ(texts, (QStringList{"Диагностическая сессия закрыта", "Отключились от ЭБУ",
                                  "Поток закончил работу", "Поток уничтожен"}));
    QFile log(diagnostic.DebugLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = DecodeCp1251(log.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Дебаг, запрос: 81 10 F1 81 03 \r\n\r\n"
                                               "Дебаг, ответ: 00 F1 10 C1 C1 6B 8F 7D \r\n\r\n")))
        << text.left(120).toStdString();
}

TEST_F(Controller, EveryStartBeginsAFreshComLog) {
    Settings.Debug.DebugDiagThread = true;
    Settings.Debug.SaveComLog = false;
    TObjDiagnostic diagnostic(State, View);
    QFile old(diagnostic.DebugLogFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("from an earlier run\r\n");
    old.close();
    ASSERT_TRUE(diagnostic.Start());
    EXPECT_FALSE(QFile::exists(diagnostic.DebugLogFile()));
    diagnostic.Stop();
    ASSERT_TRUE(WaitStopped(2000));
    EXPECT_FALSE(QFile::exists(diagnostic.DebugLogFile()));
}

// A late "thread finished" of a stopped worker must not end the run started after it.
TEST_F(Controller, RestartRightAfterStopKeepsTheNewRun) {
    TSimulatedEcu ecu(QuickEcu());
    Settings.ComPort.Device = ecu.Device();
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(PumpUntil([&] { return View.Samples.size() >= 2; }, 5000));
    diagnostic.Stop();
    ASSERT_TRUE(diagnostic.Start()); // the old run's last results are still queued
    const size_t before = View.Samples.size();
    // Long after the old run's results have been handled, the new one still delivers.
    EXPECT_TRUE(PumpUntil([&] { return View.Samples.size() > before + 20; }, 10000));
    EXPECT_NE(diagnostic.ThreadHandle, nullptr);
    diagnostic.Stop();
}

// Learning from a drive: the points that kept samples learn the ECU's true air filling and
// its closed-loop correction. The exact engine, so that a few samples tell them exactly.
TEST_F(Controller, LearnsTheTrueFillingFromASimulatedDrive) {
    TEcuSimOptions o = QuickEcu();
    o.Model.Ideal = true;
    o.Model.DwellSeconds = 1.0;
    TSimulatedEcu ecu(o);
    Settings.ComPort.Device = ecu.Device();
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    // The model advances per answer, so what is learned does not depend on the machine's speed.
    EXPECT_TRUE(PumpUntil([&] { return View.Samples.size() >= 500; }, 25000));
    diagnostic.Stop();
    ASSERT_TRUE(WaitStopped(2000));

    const TEcuEngineModel& truth = ecu.Server.Model();
    int learned = 0;
    for (const TObjRt& rt : State.GetRtList().Items) {
        if (rt.GetHitCount() < 3) continue;
        ++learned;
        const int i = RtRpmIndex(rt.RtNum);
        const int j = RtDrosIndex(rt.RtNum);
        const int bcn = truth.TrueBcn(i, j);
        EXPECT_LE(std::abs(rt.GetBcnLog() - bcn), std::max(2, bcn / 50))
            << "point " << int(rt.RtNum) << " learned " << rt.GetBcnLog() << " true " << bcn;
        EXPECT_NEAR(rt.GetPcnLog(), truth.TruePcn(i, j), 0.01) << "point " << int(rt.RtNum);
    }
    EXPECT_GE(learned, 8) << View.Samples.size() << " samples";
    // Overrun with fuel cut and the purge windows teach nothing.
    int blocked = 0;
    for (const TObjLogItem& s : View.Samples) {
        if (s.FlagFuelBlock || s.FlagAdsorber) {
            ++blocked;
            EXPECT_FALSE(s.AdditIsSave);
        }
    }
    std::printf("learned %d points from %zu samples (%d in fuel cut or purge)\n", learned,
                View.Samples.size(), blocked);
}

// "Стоп" returns at once even while the worker waits on a silent ECU; the run still ends with
// the thread's end and destruction, and the window hears of it.
TEST_F(Controller, StopReturnsAtOnceAndTheRunEndsLater) {
    TEcuSimOptions o = QuickEcu();
    o.Behaviour.SilentAfter = 5; // a few answers, then nothing
    TSimulatedEcu ecu(o);
    Settings.ComPort.Device = ecu.Device();
    Settings.ComPort.TimeOutsRead = 1500;
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(PumpUntil([&] { return !View.Samples.empty(); }, 5000));
    Pump(100); // the worker now waits on its read
    QElapsedTimer stop;
    stop.start();
    diagnostic.Stop();
    EXPECT_LT(stop.elapsed(), 100);
    EXPECT_TRUE(diagnostic.Busy());
    ASSERT_TRUE(WaitStopped(10000));
    EXPECT_FALSE(diagnostic.Busy());
    EXPECT_FALSE(View.Running);
    EXPECT_EQ(Text(diagnostic.LogSession.back()), QStringLiteral("Поток уничтожен"));
}

// A stop that lands between two connection cycles ends the run without a 62: the thread's
// end still frees the worker, and 63 follows.
TEST_F(Controller, StopBetweenConnectionCyclesStillEndsTheRun) {
    Settings.ComPort.Device = QStringLiteral("/dev/orvalis-no-such-port");
    Settings.ComPort.AttempRecconect = 1000000;
    TObjDiagnostic diagnostic(State, View);
    ASSERT_TRUE(diagnostic.Start());
    ASSERT_TRUE(PumpUntil([&] { return diagnostic.LogSession.size() >= 6; }, 5000));
    diagnostic.Stop();
    ASSERT_TRUE(WaitStopped(5000));
    EXPECT_FALSE(diagnostic.Busy());
    EXPECT_EQ(Text(diagnostic.LogSession.back()), QStringLiteral("Поток уничтожен"));
}

// Every live sample takes the tuner state's one road: its point, both logs, the status line.
TEST_F(Controller, ALiveSampleReachesItsPointTheLogsAndTheStatusLine) {
    State.SetGeneralLog(
        std::make_unique<TObjFileLog>(Dir.filePath("general.log"), false, &Settings.Log));
    State.SetSessionLog(
        std::make_unique<TObjFileLog>(Dir.filePath("s.log.sess"), true, &Settings.Log));
    Settings.Control = TSettingsControl{};
    for (bool* c :
         {&Settings.Control.StanRpmDros, &Settings.Control.StanO2, &Settings.Control.RadiusRpmDros,
          &Settings.Control.O2Start, &Settings.Control.Alf, &Settings.Control.TWAT,
          &Settings.Control.Adsorber, &Settings.Control.Fuel, &Settings.Control.EngineWork})
        *c = false; // every sample is kept
    TObjDiagnostic diagnostic(State, View);
    TDiagnosticResult data = Result(StatusNewData);
    data.Data.Content[0] = 0x61;
    data.Data.Content[13] = 100; // some engine speed
    for (int k = 0; k < 3; ++k)
        diagnostic.ReadMessage(data);
    ASSERT_EQ(View.Samples.size(), 3u);
    const TObjLogItem& s = View.Samples.back();
    EXPECT_TRUE(s.AdditIsSave);
    EXPECT_EQ(State.GetRtList().GetByNum(s.AdditRtNum).GetHitCount(), 3u);
    EXPECT_EQ(State.GetStatusLine().Text, QStringLiteral("НЕТ ПРОШИВКИ"));
    State.GetGeneralLog()->Flush();
    State.GetSessionLog()->Flush();
    EXPECT_TRUE(State.GetGeneralLog()->IsNoEmpty);
    EXPECT_TRUE(State.GetSessionLog()->IsNoEmpty);
}
